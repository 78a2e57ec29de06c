#include "app/nfs/ListNFSServerViewController.h"

#include "app/nfs/BrowserNFSViewController.h"
#include "app/smb/ListServerViewController.h"
#include "kit/foundation/UserDefaults.h"

ListNFSServerViewController* ListNFSServerViewController::sharedInstance() {
    static auto* instance = new ListNFSServerViewController();
    return instance;
}

void ListNFSServerViewController::initLibnfs() {
    auto saved = kit::UserDefaults::standardUserDefaults().arrayForKey(kNFSinformationArray);
    dataSourceArray = std::make_shared<std::vector<kit::Value>>(sortedByServerAddress(saved));
}

void ListNFSServerViewController::autofindNFSServer() {
    browser = std::make_shared<BrowserNFSViewController>("title", false, false);
    browser->searchForServicesOfTypeInDomain("_nfs._tcp.", "local.");
}
