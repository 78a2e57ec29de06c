#pragma once
#include <memory>
#include <vector>

#include "app/smb/BrowserViewController.h"

// The FTP Bonjour search: hands its list to the FTP server list after every batch and, after a
// batch of finds, updates the home screen's FTP rows and resolves every service it holds in the
// background, so that the port-21 scan leaves the hosts Bonjour found to the Bonjour section.
class ftpServerPathViewController;

class BrowserFTPViewController : public BrowserViewController {
public:
    using BrowserViewController::BrowserViewController;
    ~BrowserFTPViewController() override;

    // The list that started the search and hears of it.
    void setServerList(std::weak_ptr<ftpServerPathViewController> list) { serverList = std::move(list); }

protected:
    void batchEnded(bool found) override;

private:
    struct Resolver;
    std::vector<std::shared_ptr<Resolver>> resolvers;
    std::weak_ptr<ftpServerPathViewController> serverList;
};
