#pragma once
#include "app/smb/BrowserViewController.h"

// The AFP Bonjour search: hands its list to the AFP server list after every batch; it tells
// nobody else.
class BrowserAFPViewController : public BrowserViewController {
public:
    using BrowserViewController::BrowserViewController;

protected:
    void batchEnded(bool found) override;
};
