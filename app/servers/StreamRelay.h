#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kit::net {
class HTTPServer;
}

// The stream relay's servers and its URLs. The relay listens on 127.0.0.1 (port 12346, or the
// next port of the server's rule when that is taken) for this machine's players; while a cast
// device or renderer needs it, it also listens on the Wi-Fi address, where it answers only
// requests carrying a token made for that one source.
//
// Relay URLs never carry a credential: a source that holds one (the user name and password of an
// SMB, AFP or FTP source, a Box access token) is kept in memory here, and its URL names it by
// "key", a hash of the whole source under a secret of this installation (so the URL of a file is
// the same in every run and its resume position is found again), next to the source without its
// credentials. Every URL names the port the relay really holds; with no relay running there is
// no URL, and the caller says so.
class StreamRelay {
public:
    static constexpr std::uint16_t kPort = 12346;
    // What the app says where a relay URL is needed and the relay holds no port.
    static constexpr const char* kUnavailable = "The stream relay cannot listen on any port, so network files cannot be played.";
    static StreamRelay& shared();

    // Tests and benchmarks: a free port the system picks instead of 12346, and another address
    // to listen on than 127.0.0.1. Set before start().
    void setAnyPort(bool any) { anyPort = any; }
    // The port tried first instead of 12346 (the program's --relay-port, for runs side by side).
    void setPreferredPort(std::uint16_t port) { wantedPort = port; }
    std::uint16_t preferredPort() const { return wantedPort; }
    void setLoopbackAddress(std::string address) { loopbackAddress = std::move(address); }

    // Starts the relay on the loopback address; false when no port at all could be bound.
    bool start();
    void stop();
    bool isRunning() const;
    // The port the loopback server holds (0 while it does not run).
    std::uint16_t port() const;
    kit::net::HTTPServer* loopbackServer() const { return loopback.get(); }
    kit::net::HTTPServer* networkServer() const { return network.get(); }

    // "http://127.0.0.1:<port>/readfile?protocol=...&src=...", "src" percent-encoded as one query
    // value; nothing while the relay does not run.
    std::optional<std::string> urlForPlayer(std::string_view protocol, std::string_view src);
    // The URL a cast device or renderer fetches at `address` (the Wi-Fi address), with a token
    // for this source; the relay then also listens there. Nothing when it cannot listen there.
    std::optional<std::string> urlForCast(std::string_view protocol, std::string_view src, const std::string& address);
    // Withdraws every cast token and stops listening on the network.
    void endCasts();

    // For the relay's connections (any thread).
    // The whole source behind a key, when it was registered for this protocol and open source.
    std::optional<std::string> sourceForKey(std::string_view protocol, std::string_view key, std::string_view openSource) const;
    // Whether a token was given out for exactly this protocol and (open) source.
    bool tokenAllows(std::string_view token, std::string_view protocol, std::string_view openSource) const;

    // The "src" escaping: every character that may not stand in a URL, and "&", "#", "+", "=",
    // "?", "[" and "]", so that the value comes back whole from one decoding.
    static std::string escapeSource(std::string_view src);

    ~StreamRelay();

private:
    StreamRelay();
    struct Registered {
        std::string protocol, source, openSource;
    };
    // The query after "/readfile?" for a source, registering its credentials.
    std::string query(std::string_view protocol, std::string_view src);
    std::string keyFor(std::string_view protocol, std::string_view src);

    mutable std::mutex m;  // guards the maps and the secret
    std::map<std::string, Registered, std::less<>> keys;
    std::map<std::string, Registered, std::less<>> tokens;
    std::string secret;
    bool anyPort = false;
    std::uint16_t wantedPort = kPort;
    std::string loopbackAddress = "127.0.0.1";
    std::unique_ptr<kit::net::HTTPServer> loopback;
    std::unique_ptr<kit::net::HTTPServer> network;
};
