#pragma once
#include <memory>

#include "app/smb/BrowserViewController.h"

// The FTP server list, one per process: the home screen reads the servers its Bonjour search
// found. The list screen and its port-21 scan come with the FTP client.
class ftpServerPathViewController {
public:
    static ftpServerPathViewController* sharedInstance();

    // (Re)starts the Bonjour search for "_ftp._tcp." in "local.".
    void autofindFTPServer();
    void setFindServerArray(std::shared_ptr<ServiceArray> services) { findServerArray = std::move(services); }

    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();

private:
    std::shared_ptr<BrowserViewController> browser;
};
