#pragma once
#include <string>

#include "app/shell/BrowserStandInViewController.h"

// The NFS folder list of one server; with the server flag it starts at the server's exports.
// The listing comes with the NFS client.
class ListNFSFileViewController : public BrowserStandInViewController {
public:
    explicit ListNFSFileViewController(int style = 0);

    void setServerString(std::string s) { server = std::move(s); }
    const std::string& serverString() const { return server; }
    void setCurrentDirString(std::string s) { currentDir = std::move(s); }  // "nfs://address"
    const std::string& currentDirString() const { return currentDir; }
    void setIsServerClass(bool b) { serverClass = b; }
    bool isServerClass() const { return serverClass; }

    std::string className() const override { return "ListNFSFileViewController"; }

private:
    std::string server, currentDir;
    bool serverClass = false;
};
