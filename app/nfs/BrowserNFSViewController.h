#pragma once
#include "app/smb/BrowserViewController.h"

// The NFS Bonjour search: hands its list to the NFS server list after every batch and, after a
// batch of finds, updates the home screen's NFS rows.
class BrowserNFSViewController : public BrowserViewController {
public:
    using BrowserViewController::BrowserViewController;

protected:
    void batchEnded(bool found) override;
};
