#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace kit::net {
class UPnPMediaServer;
}

// The Wi-Fi transfer screen's UPnP media server: a MediaServer:1 device named "Quorivista - " and
// the device's name, serving the media root on port 33333 of the Wi-Fi interface only. Its UUID
// is made once and kept in the settings store, so control points see the same server each time.
class MediaServerCocoaTestController {
public:
    // The settings key of the device's UUID.
    static constexpr const char* kUUIDKey = "MediaServerUUID";

    MediaServerCocoaTestController(std::string mediaRoot, std::string interfaceName, std::uint16_t port = 33333);
    ~MediaServerCocoaTestController();  // stops a running server

    // Starts the server when it is stopped, stops it when it runs.
    void performUPnPStarStop();
    bool isRunning() const;
    std::uint16_t port() const;
    std::string friendlyName() const { return name; }
    std::string deviceUUID() const { return uuid; }
    std::string descriptionURL() const;
    // The Wi-Fi interface's hardware address ("%02X:...") or the reason there is none.
    std::string getMacAddress() const;

private:
    std::string root, interfaceName, name, uuid;
    std::unique_ptr<kit::net::UPnPMediaServer> upnp;
};
