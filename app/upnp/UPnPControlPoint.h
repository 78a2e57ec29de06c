#pragma once
#include <memory>
#include <string>
#include <vector>

// A root device the UPnP control point has found.
struct UPnPDevice {
    std::string friendlyName;
    std::string udn;
};
using UPnPDeviceList = std::shared_ptr<std::vector<std::shared_ptr<UPnPDevice>>>;

// Told before and after the control point's device database changes.
class UPnPDeviceDatabaseObserver {
public:
    virtual ~UPnPDeviceDatabaseObserver() = default;
    virtual void deviceDatabaseWillUpdate() {}
    virtual void deviceDatabaseDidUpdate() {}
};

// The process's UPnP control point: its root-device list, the observers of its device database
// and the SSDP search. The search itself comes with the UPnP browser.
class UPnPControlPoint {
public:
    static UPnPControlPoint& shared();

    UPnPDeviceList rootDevices() const { return devices; }
    void addObserver(UPnPDeviceDatabaseObserver* observer);
    void removeObserver(UPnPDeviceDatabaseObserver* observer);
    void searchForRootDevices();
    bool isSearching() const { return searching; }

private:
    UPnPDeviceList devices = std::make_shared<std::vector<std::shared_ptr<UPnPDevice>>>();
    std::vector<UPnPDeviceDatabaseObserver*> observers;
    bool searching = false;
};
