#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit::net {

// One NetBIOS node-status query (RFC 1002 NODE STATUS REQUEST for the name "*") to a host's
// UDP port 137, answered on the main loop: the first name of the reply's table, or nothing when
// no reply came or it did not decode. The query is aimed at one address the caller already knows
// (a host of its own network that answered on port 445); nothing is broadcast.
class NetBIOSNodeStatus {
public:
    using Completion = std::function<void(std::optional<std::string> name)>;

    // Sends the query; the completion runs at most once, on the main loop, when the reply comes.
    // The query ends (without a call) when the object goes. Nothing when no socket could be made.
    static std::unique_ptr<NetBIOSNodeStatus> send(const std::string& ipv4Address, Completion completion,
                                                   std::uint16_t port = 137);
    ~NetBIOSNodeStatus();

    // The 50 bytes of the request.
    static std::string request();
    // The first name of a reply: its 15 characters without their padding (blanks, and the suffix
    // byte when it is no printable character); nothing for a reply too short or not UTF-8.
    static std::optional<std::string> firstName(const std::string& reply);

    struct State;

private:
    NetBIOSNodeStatus() = default;
    std::shared_ptr<State> state;
};

}  // namespace kit::net
