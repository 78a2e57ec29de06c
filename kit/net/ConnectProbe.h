#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kit::net {

// One TCP connection attempt to an IPv4 address and port, made without blocking: the callback
// runs once on the main loop, telling whether the host accepted the connection, which is closed
// at once. Destroying the probe before then cancels it (the callback never runs) and closes its
// socket.
class ConnectProbe {
public:
    using Callback = std::function<void(bool connected)>;
    // Nothing when the address is not a dotted IPv4 address or the attempt cannot be made; a
    // refusal the system knows at once is still reported through the callback.
    static std::unique_ptr<ConnectProbe> start(const std::string& address, std::uint16_t port, Callback callback);
    ~ConnectProbe();
    ConnectProbe(const ConnectProbe&) = delete;
    ConnectProbe& operator=(const ConnectProbe&) = delete;

    const std::string& address() const { return host; }
    bool isFinished() const;

    struct State;

private:
    ConnectProbe() = default;
    std::string host;
    std::shared_ptr<State> state;
};

}  // namespace kit::net
