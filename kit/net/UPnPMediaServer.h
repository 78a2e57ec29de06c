#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kit::net {

// A UPnP AV MediaServer:1 device (ContentDirectory:1 and ConnectionManager:1) over one folder,
// on gupnp and gupnp-av, on a thread and GLib main context of its own. It answers Browse from the
// folder (object "0" is the folder, "0/<path>" an item below it), serves the files over HTTP with
// ranges on its own port (below "/files"), and announces itself over SSDP on one interface only.
class UPnPMediaServer {
public:
    struct Configuration {
        std::string friendlyName;
        std::string uuid;           // without "uuid:"
        std::string interfaceName;  // "lo", "eth0": where it listens and announces
        std::uint16_t port = 33333; // 0: a free port
        std::string descriptionFolder;  // where the device and service descriptions are written
        // The real path of a "/"-separated path below the folder, or nothing when it is out of
        // reach (outside, hidden, protected); and whether a folder entry is listed at all.
        std::function<std::optional<std::string>(std::string_view relative)> resolve;
        std::function<bool(std::string_view name)> isListed;
    };

    explicit UPnPMediaServer(Configuration configuration);
    ~UPnPMediaServer();  // stops
    UPnPMediaServer(const UPnPMediaServer&) = delete;
    UPnPMediaServer& operator=(const UPnPMediaServer&) = delete;

    // False (with the reason) when the interface or the port cannot be used.
    bool start(std::string* error = nullptr);
    void stop();
    bool isRunning() const;
    std::uint16_t port() const;          // bound, while running
    std::string hostAddress() const;     // the interface's address it serves on, while running
    std::string descriptionURL() const;  // "http://host:port/..." while running

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace kit::net
