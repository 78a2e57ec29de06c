#include "app/cloud/DropboxTableViewController.h"

#include "app/cloud/DropboxSession.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"

void DropboxTableViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    DropboxSession::makeShared();
    setTitle("Dropbox");
    if (goBack) navigationItem()->setHidesBackButton(true);
}

void DropboxTableViewController::updateViewAfterSessionChange() {
    if (isViewLoaded()) tableView()->reloadData();
}
