#include "app/ftp/BrowserFTPViewController.h"

#include "app/ftp/ftpServerPathViewController.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"

void BrowserFTPViewController::batchEnded(bool found) {
    ftpServerPathViewController::sharedInstance()->setFindServerArray(services());
    if (!found) return;
    if (auto* app = QuorivistaAppDelegate::sharedDelegate())
        if (app->movieTableViewController) app->movieTableViewController->updateFTPServers();
}
