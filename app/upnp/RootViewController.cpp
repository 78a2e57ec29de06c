#include "app/upnp/RootViewController.h"

RootViewController* RootViewController::sharedInstance() {
    static auto* instance = new RootViewController();
    return instance;
}

void RootViewController::initLibUPNP() {
    if (browser) return;
    deviceArray.clear();
    addedDeviceArray.clear();
    browser = &UPnPControlPoint::shared();
    browser->searchForRootDevices();
}
