#pragma once
#include "kit/ui/TableViewController.h"

// The Dropbox browser. Showing it makes the shared sign-in; listing comes with the Dropbox client.
class DropboxTableViewController : public kit::TableViewController {
public:
    void viewDidLoad() override;
    // YES for a browser opened on the sign-in return: it has no back button.
    void setIsGoback(bool g) { goBack = g; }
    bool isGoback() const { return goBack; }
    void updateViewAfterSessionChange();
    std::string className() const override { return "DropboxTableViewController"; }

private:
    bool goBack = false;
};
