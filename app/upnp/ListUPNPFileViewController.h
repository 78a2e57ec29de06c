#pragma once
#include <memory>
#include <string>

#include "app/shell/BrowserStandInViewController.h"
#include "app/upnp/UPnPControlPoint.h"

// The container list of a UPnP media server. The browsing comes with the UPnP client.
class ListUPNPFileViewController : public BrowserStandInViewController {
public:
    explicit ListUPNPFileViewController(int style = 0);

    void setDeviceObject(std::shared_ptr<UPnPDevice> d) { device = std::move(d); }
    const std::shared_ptr<UPnPDevice>& deviceObject() const { return device; }
    void setObjectID(std::string id) { object = std::move(id); }
    const std::string& objectID() const { return object; }
    void setMediaBrowser(UPnPControlPoint* b) { browser = b; }
    UPnPControlPoint* mediaBrowser() const { return browser; }
    void setStartIndex(int i) { start = i; }
    int startIndex() const { return start; }

    std::string className() const override { return "ListUPNPFileViewController"; }

private:
    std::shared_ptr<UPnPDevice> device;
    std::string object;
    UPnPControlPoint* browser = nullptr;
    int start = 0;
};
