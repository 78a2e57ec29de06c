#include "app/shell/QuorivistaMovieTableViewController.h"

#include "app/shell/QuorivistaAppDelegate.h"
#include "kit/ui/TableView.h"

QuorivistaMovieTableViewController::QuorivistaMovieTableViewController() {
    setTitle(std::string(QuorivistaAppDelegate::kBundleDisplayName));
}

void QuorivistaMovieTableViewController::refresh() {
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateSMBServers() { refresh(); }
void QuorivistaMovieTableViewController::updateSocketSMBServers() { refresh(); }
void QuorivistaMovieTableViewController::updateUPnPServers() { refresh(); }
void QuorivistaMovieTableViewController::updateFTPServers() { refresh(); }
void QuorivistaMovieTableViewController::updateSocketFTPServer() { refresh(); }
void QuorivistaMovieTableViewController::updateNFSServers() { refresh(); }
void QuorivistaMovieTableViewController::updateAFPServers() { refresh(); }
