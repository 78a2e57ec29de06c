#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kit::net {

// One TCP connection attempt to an IPv4 address and port, made in the background: its outcome is
// told at most once, on the main loop, and nothing is sent or read. The socket is closed as soon
// as the outcome is known, or when the object goes (an attempt still under way is then given up
// without a call); an attempt refused before it could wait is given up at once, without a call.
class TCPConnectProbe {
public:
    using Completion = std::function<void(bool connected)>;

    // Nothing when the address is no IPv4 address or no socket could be made.
    static std::unique_ptr<TCPConnectProbe> start(const std::string& ipv4Address, std::uint16_t port,
                                                  Completion completion);
    ~TCPConnectProbe();
    TCPConnectProbe(const TCPConnectProbe&) = delete;
    TCPConnectProbe& operator=(const TCPConnectProbe&) = delete;

    bool isOpen() const;

    struct State;

private:
    TCPConnectProbe() = default;
    std::shared_ptr<State> state;
};

}  // namespace kit::net
