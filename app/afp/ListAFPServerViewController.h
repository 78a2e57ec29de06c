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
class ListAFPFileViewController;

// The AFP server list ("AFP Servers"), one per process: the saved servers ("AFPinformationArray",
// in the order of saving) and the servers its Bonjour search for "_afpovertcp._tcp." found. A tap
// opens the share browser with the server's login (a found server without a stored one asks for
// it first); the detail button opens the AFP server form; a swipe deletes. The launch and the
// home screen start its search; the home screen shows what it found.
class ListAFPServerViewController : public ToolbarTableViewController,
                                    public kit::AlertViewDelegate,
                                    public kit::TextFieldDelegate,
                                    public kit::net::NetServiceDelegate {
public:
    static ListAFPServerViewController* shareInstance();
    static std::shared_ptr<ListAFPServerViewController> shared();
    ListAFPServerViewController();
    ~ListAFPServerViewController() override;

    // Readies AFP for the process (the relay's AFP response) once, then reads the saved servers.
    void initLibAFP();
    // Starts looking for AFP servers and returns at once. One second later the initial wait is over.
    void autofindAFPServer();
    bool isSearching() const { return browser != nullptr; }
    int searchesStarted() const { return searches; }
    bool initialWaitOver() const { return waitOver; }
    // The search hands over its sorted list after each batch.
    void setFindServerArray(std::shared_ptr<ServiceArray> services);
    // Opens a server with a plain user name and password (empty for a guest).
    void openAFPWithServerAddressUserNamePassWorld(const std::string& address, const std::string& userName,
                                                   const std::string& password);
    void showDownloads();
    void addServer();

    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();  // the found services
    const std::vector<kit::Value>& dataSourceArray() const { return saved; }
    int oldSelectRow() const { return oldSelect; }
    void setOldSelect(int row) { oldSelect = row; }
    std::shared_ptr<ListAFPFileViewController> listAFPFileViewController;

    static constexpr const char* kInformationArray = "AFPinformationArray";
    static constexpr const char* kAutoServer = "afpAutoServer";
    static constexpr std::size_t kAutoServerPassword = 2;

    // Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(kit::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle, kit::IndexPath) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;
    bool textFieldShouldReturn(kit::TextField& field) override;
    void netServiceDidResolveAddress(kit::net::NetService& service) override;
    void netServiceDidNotResolve(kit::net::NetService& service, const kit::Value& errorDict) override;

    std::string className() const override { return "ListAFPServerViewController"; }

private:
    using Purpose = ServiceResolver::Purpose;
    void resolve(const std::shared_ptr<kit::net::NetService>& service, Purpose purpose);
    void didResolveInstance(kit::net::NetService& service, Purpose purpose);
    void pushBrowser(std::shared_ptr<ListAFPFileViewController> browser);

    std::vector<kit::Value> saved;
    std::shared_ptr<BrowserViewController> browser;
    std::shared_ptr<kit::Timer> waitTimer;
    bool waitOver = false;
    int searches = 0;
    int oldSelect = -1;
    ServiceResolver resolver{[this] {
        if (isViewLoaded()) tableView()->reloadData();
    }};
    std::string reslovedServerAddress, reslovedHostName;
    std::string reslovedIP;  // the key of "afpAutoServer" (the address without a port)
    std::shared_ptr<kit::AlertView> openAlert;
    std::shared_ptr<kit::TextField> UserName, Password;
};
