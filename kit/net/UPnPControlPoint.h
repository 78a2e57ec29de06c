#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::net {

inline constexpr const char* kMediaRendererDeviceType = "urn:schemas-upnp-org:device:MediaRenderer:1";
inline constexpr const char* kAVTransportService = "urn:schemas-upnp-org:service:AVTransport:1";
inline constexpr const char* kRenderingControlService = "urn:schemas-upnp-org:service:RenderingControl:1";

// A service a device announces in its description.
struct UPnPService {
    std::string serviceType;  // "urn:schemas-upnp-org:service:AVTransport:1"
    std::string serviceId;
};

// A root device the control point found: what its description says, copied when it arrived.
// Devices are told apart by their UDN, never by their friendly name.
struct UPnPDevice {
    std::string friendlyName;
    std::string udn;         // "uuid:..."
    std::string deviceType;  // "urn:schemas-upnp-org:device:MediaRenderer:1"
    std::string location;    // the description's URL
    std::vector<UPnPService> services;

    // A service of that type (the same kind in that or a later version).
    bool hasService(std::string_view serviceType) const;
};
using UPnPDeviceList = std::shared_ptr<std::vector<std::shared_ptr<UPnPDevice>>>;

// Told on the main thread before and after the device database changes.
class UPnPDeviceDatabaseObserver {
public:
    virtual ~UPnPDeviceDatabaseObserver() = default;
    virtual void deviceDatabaseWillUpdate() {}
    virtual void deviceDatabaseDidUpdate() {}
};

// The process's one UPnP control point (gupnp 1.6), bound to one network interface only: it
// searches for root devices over SSDP there, keeps the device database, sends SOAP actions to the
// devices' services and receives their events. The UPnP work runs on a thread and GLib main
// context of its own; everything it reports (database changes, action results, events) arrives
// on the main thread. Every call is made on the main thread.
class UPnPControlPoint {
public:
    static UPnPControlPoint& shared();
    ~UPnPControlPoint();  // stops
    UPnPControlPoint(const UPnPControlPoint&) = delete;
    UPnPControlPoint& operator=(const UPnPControlPoint&) = delete;

    // The database: one list, changed in place on the main thread between the observers'
    // will-update and did-update calls, so a holder of the list always sees the current devices.
    UPnPDeviceList rootDevices() const { return devices; }
    std::shared_ptr<UPnPDevice> deviceWithUDN(std::string_view udn) const;
    void addObserver(UPnPDeviceDatabaseObserver* observer);
    void removeObserver(UPnPDeviceDatabaseObserver* observer);

    // Starts the control point on the Wi-Fi interface (see WifiInterface) the first time and
    // searches; later calls search again. Without a Wi-Fi interface with an IPv4 address nothing
    // is searched.
    void searchForRootDevices();
    // Starts on a named interface (which must have an IPv4 address); false with the reason when
    // it cannot. A control point that runs elsewhere is stopped first.
    bool startOnInterface(const std::string& interfaceName, std::string* error = nullptr);
    // Stops searching; the database empties.
    void stop();
    bool isSearching() const;
    std::string interfaceName() const;

    // ---- Actions. Arguments and results are texts, as they travel.
    using Arguments = std::vector<std::pair<std::string, std::string>>;
    struct ActionResult {
        bool ok = false;
        std::map<std::string, std::string> values;  // the results asked for
        int errorCode = 0;                          // the UPnP error code of a fault, else 0
        std::string error;
    };
    // Sends an action to the device's service and hands the named results to `done` (which may
    // be empty). A device or service that is not known fails at once (still through `done`, on
    // the main loop).
    void sendAction(const std::string& udn, const std::string& serviceType, const std::string& action,
                    Arguments arguments, std::vector<std::string> resultNames = {},
                    std::function<void(const ActionResult&)> done = {});

    // ---- Events. The handler hears each change of the named variables; nothing after unsubscribe.
    using EventHandler = std::function<void(const std::string& variable, const std::string& value)>;
    std::uint64_t subscribe(const std::string& udn, const std::string& serviceType,
                            std::vector<std::string> variables, EventHandler handler);
    void unsubscribe(std::uint64_t subscription);
    bool isSubscribed(std::uint64_t subscription) const;
    // Tests: events are lost until the control point makes a subscription again, as gupnp loses
    // an event that comes before the answer to its SUBSCRIBE.
    void loseEventsUntilResubscribedForTesting();

    struct Impl;

private:
    UPnPControlPoint();
    void deliver(std::vector<std::shared_ptr<UPnPDevice>> added, std::vector<std::string> removedUDNs,
                 std::uint64_t generation);

    UPnPDeviceList devices = std::make_shared<std::vector<std::shared_ptr<UPnPDevice>>>();
    std::vector<UPnPDeviceDatabaseObserver*> observers;
    std::map<std::uint64_t, EventHandler> handlers;
    std::uint64_t nextSubscription = 1;
    std::unique_ptr<Impl> d;
};

// The values an AVTransport or RenderingControl "LastChange" event document gives for one
// instance ("TransportState" -> "PLAYING"); nothing for a document that is not well-formed.
std::optional<std::map<std::string, std::string>> parseLastChange(const std::string& xml, int instanceID = 0);

// A time of the AVTransport's texts ("0:01:05", "01:02:03.500") in seconds, and back ("0:01:05").
std::optional<double> parseUPnPTime(std::string_view text);
std::string formatUPnPTime(double seconds);

}  // namespace kit::net
