#pragma once
#include "app/smb/BrowserViewController.h"

// The FTP Bonjour search: hands its list to the FTP server list after every batch and, after a
// batch of finds, updates the home screen's FTP rows.
class BrowserFTPViewController : public BrowserViewController {
public:
    using BrowserViewController::BrowserViewController;

protected:
    void batchEnded(bool found) override;
};
