#include "app/afp/ListAFPServerViewController.h"

#include "app/afp/BrowserAFPViewController.h"

ListAFPServerViewController* ListAFPServerViewController::shareInstance() {
    static auto* instance = new ListAFPServerViewController();
    return instance;
}

void ListAFPServerViewController::autofindAFPServer() {
    ++searches;
    browser = std::make_shared<BrowserAFPViewController>("title", false, false);
    browser->searchForServicesOfTypeInDomain("_afpovertcp._tcp.", "local.");
    waitOver = false;
    if (waitTimer) waitTimer->invalidate();
    waitTimer = kit::Timer::scheduled(1.0, false, [this](kit::Timer&) { waitOver = true; });
}
