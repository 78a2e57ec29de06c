#pragma once
#include <memory>
#include <vector>

#include "app/smb/BrowserViewController.h"
#include "kit/foundation/Value.h"

// The SMB server list, one per process: its saved servers ("informationArray") and the servers
// its Bonjour search found, which the home screen shows in its own server section. The screen
// itself and the SMB client context come with the SMB client.
class ListServerViewController {
public:
    static ListServerViewController* sharedInstance();

    // Loads the saved servers sorted by "serverAddress" (none when the settings hold none).
    void initLibSmb();
    // (Re)starts the Bonjour search for "_smb._tcp." in "local.".
    void autofindSMBServer();
    // The search hands over its sorted list after each batch.
    void setFindServerArray(std::shared_ptr<ServiceArray> services) { findServerArray = std::move(services); }

    // The saved-server records ("serverAddress", "userName", "passwd", "workgroup", "Alias"),
    // shared with the home screen, which deletes from this same array.
    std::shared_ptr<std::vector<kit::Value>> dataSourceArray = std::make_shared<std::vector<kit::Value>>();
    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();

    static constexpr const char* kInformationArray = "informationArray";

private:
    std::shared_ptr<BrowserViewController> browser;
};

// Saved-server records sorted by "serverAddress", localized and case-insensitive.
std::vector<kit::Value> sortedByServerAddress(const kit::Value& records);
