#include "app/nfs/BrowserNFSViewController.h"

#include "app/nfs/ListNFSServerViewController.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"

void BrowserNFSViewController::batchEnded(bool found) {
    ListNFSServerViewController::sharedInstance()->setFindServerArray(services());
    if (!found) return;
    if (auto* app = QuorivistaAppDelegate::sharedDelegate())
        if (app->movieTableViewController) app->movieTableViewController->updateNFSServers();
}
