#pragma once
#include <memory>
#include <vector>

#include "app/smb/BrowserViewController.h"
#include "kit/foundation/Value.h"

// The NFS server list, one per process: its saved servers ("NFSinformationArray", records with
// "serverAddress") and the servers its Bonjour search found. The screen comes with the NFS client.
class ListNFSServerViewController {
public:
    static ListNFSServerViewController* sharedInstance();

    // Loads the saved servers sorted by "serverAddress" (when the settings hold any).
    void initLibnfs();
    // (Re)starts the Bonjour search for "_nfs._tcp." in "local.".
    void autofindNFSServer();
    void setFindServerArray(std::shared_ptr<ServiceArray> services) { findServerArray = std::move(services); }

    std::shared_ptr<std::vector<kit::Value>> dataSourceArray = std::make_shared<std::vector<kit::Value>>();
    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();

    static constexpr const char* kNFSinformationArray = "NFSinformationArray";

private:
    std::shared_ptr<BrowserViewController> browser;
};
