#pragma once
#include <memory>
#include <vector>

#include "app/upnp/UPnPControlPoint.h"

// The UPnP server list, one per process: the media servers discovered and those added by hand,
// which the home screen shows, and the media browser that folder lists use. The screen and the
// discovery reports come with the UPnP client.
class RootViewController {
public:
    static RootViewController* sharedInstance();

    // Starts the control point and the device search the first time; later calls do nothing more.
    void initLibUPNP();

    std::vector<std::shared_ptr<UPnPDevice>> deviceArray;       // discovered, in the order reported
    std::vector<std::shared_ptr<UPnPDevice>> addedDeviceArray;  // added by hand
    UPnPControlPoint* mediaBrowser() const { return browser; }

private:
    UPnPControlPoint* browser = nullptr;
};
