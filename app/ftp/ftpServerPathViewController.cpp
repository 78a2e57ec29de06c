#include "app/ftp/ftpServerPathViewController.h"

#include "app/ftp/BrowserFTPViewController.h"

ftpServerPathViewController* ftpServerPathViewController::sharedInstance() {
    static auto* instance = new ftpServerPathViewController();
    return instance;
}

void ftpServerPathViewController::autofindFTPServer() {
    browser = std::make_shared<BrowserFTPViewController>("title", false, false);
    browser->searchForServicesOfTypeInDomain("_ftp._tcp.", "local.");
}
