#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/smb/BrowserViewController.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/Value.h"
#include "kit/net/NetService.h"
#include "kit/ui/AlertView.h"
#include "app/remote/ServerListSupport.h"
#include "kit/ui/TextField.h"

namespace kit {
class Toolbar;
}
class ListSMBFileViewController;

// The SMB server list ("Share Servers"), one per process: the saved servers ("informationArray"),
// the servers its Bonjour search found and those the NetBIOS finder named ("SMBSocketServer"), in
// three sections. A tap opens the share browser with the server's login; the detail button opens
// the saved-server form; a swipe deletes. The home screen reads its saved and found servers.
class ListServerViewController : public ToolbarTableViewController,
                                 public kit::AlertViewDelegate,
                                 public kit::TextFieldDelegate,
                                 public kit::net::NetServiceDelegate {
public:
    static ListServerViewController* sharedInstance();
    static std::shared_ptr<ListServerViewController> shared();
    ListServerViewController();
    ~ListServerViewController() override;

    // Readies SMB for the process (the relay's SMB response) and loads the saved servers sorted
    // by "serverAddress" (none when the settings hold none).
    void initLibSmb();
    // (Re)starts the Bonjour search for "_smb._tcp." in "local.".
    void autofindSMBServer();
    // The search hands over its sorted list after each batch.
    void setFindServerArray(std::shared_ptr<ServiceArray> services);
    // Rebuilds the NetBIOS-found section from "SMBSocketServer".
    void refresh();
    void setOldSelect(int row) { oldSelect = row; }
    int oldSelectRow() const { return oldSelect; }
    // Opens a server with a plain user name and password.
    void openSMBWithServerAddressUserNamePassWorldWorkgroup(const std::string& address, const std::string& userName,
                                                            const std::string& password,
                                                            const std::optional<std::string>& workgroup);
    void showDownloads();
    void addServer();

    // The saved-server records ("serverAddress", "userName", "passwd", "workgroup", "Alias"),
    // shared with the home screen, which deletes from this same array.
    std::shared_ptr<std::vector<kit::Value>> dataSourceArray = std::make_shared<std::vector<kit::Value>>();
    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();
    const std::vector<std::string>& SMBServerKeys() const { return SMBServerKey; }
    bool initialWaitIsOver() const { return initialWaitOver; }
    std::shared_ptr<ListSMBFileViewController> listFileViewController;

    static constexpr const char* kInformationArray = "informationArray";

    // Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(kit::TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle, kit::IndexPath) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;
    bool textFieldShouldReturn(kit::TextField& field) override;
    void netServiceDidResolveAddress(kit::net::NetService& service) override;
    void netServiceDidNotResolve(kit::net::NetService& service, const kit::Value& errorDict) override;

    std::string className() const override { return "ListServerViewController"; }

private:
    using Purpose = ServiceResolver::Purpose;
    void resolve(const std::shared_ptr<kit::net::NetService>& service, Purpose purpose);
    void didResolveInstance(kit::net::NetService& service, Purpose purpose);
    void showLoginPrompt(bool socket, int tag);
    void pushBrowser(std::shared_ptr<ListSMBFileViewController> browser);
    bool refuseWhileDownloading();
    void readSocketServers();

    std::shared_ptr<BrowserViewController> browser;
    kit::Value socketAutoFind;
    std::vector<std::string> SMBServerKey;
    std::vector<std::string> BonjourAutoFind;
    int oldSelect = -1;
    ServiceResolver resolver{[this] {
        if (isViewLoaded()) tableView()->reloadData();
    }};
    std::shared_ptr<kit::Timer> waitTimer;
    bool initialWaitOver = false;
    std::string reslovedServerAddress, reslovedHostName;
    std::optional<std::string> alertViewString;
    std::string addressOfSocketSMB;
    std::shared_ptr<kit::AlertView> openAlert;
    std::shared_ptr<kit::TextField> UserName, Password;
};

// Saved-server records sorted by "serverAddress", localized and case-insensitive.
std::vector<kit::Value> sortedByServerAddress(const kit::Value& records);
