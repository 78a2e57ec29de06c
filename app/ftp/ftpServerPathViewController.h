#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/smb/BrowserViewController.h"
#include "kit/foundation/Value.h"
#include "kit/net/NetService.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

namespace kit {
class Timer;
}
class listViewController;
class newDownloadTaskViewController;
class FTPPortScan;

// The screen "FTP Servers", one per process: the servers the user saved ("ftpServer", title ->
// [address, user name, "", port, encoding name, alias]), those a Bonjour search for "_ftp._tcp."
// found (logins kept in "ftpAutoServer" by address) and those the port-21 scan found
// ("FTPAutoFindServer", address -> [NetBIOS name, address, user name, "", port, encoding name]).
// Passwords are in the keychain. A row opens the server's root folder; its accessory button edits
// it in the form; every row can be deleted.
class ftpServerPathViewController : public kit::TableViewController,
                                    public kit::AlertViewDelegate,
                                    public kit::TextFieldDelegate,
                                    public kit::net::NetServiceDelegate {
public:
    static ftpServerPathViewController* sharedInstance();
    static std::shared_ptr<ftpServerPathViewController> shared();

    ftpServerPathViewController();
    ~ftpServerPathViewController() override;

    // The folder screen of a server's root: the location from an address (which may carry a start
    // folder after "/") and a port ("" for the protocol's default), the login, the key of the
    // passive-mode choice and the encoding name.
    static std::shared_ptr<listViewController> browserFor(const std::string& address, const std::string& port,
                                                          const std::string& userName, const std::string& password,
                                                          const std::string& passiveModeKey,
                                                          const std::optional<std::string>& encoding);
    // The encoding of a saved entry: element 4 when it is one of the 40 names, else "UTF-8".
    static std::string encodingOfSavedEntry(const kit::Value& entry);
    static bool isEncoding(const std::string& name);

    // Discovery. (Re)starts the Bonjour search (the list and the home screen read its array).
    void autofindFTPServer();
    void setFindServerArray(std::shared_ptr<ServiceArray> services);
    std::shared_ptr<ServiceArray> findServerArray = std::make_shared<ServiceArray>();
    // The addresses Bonjour services resolved to; the scan leaves them out.
    void addBonjourAddress(const std::string& address);
    // Starts a port-21 scan of the Wi-Fi network; nothing while one runs or without a network.
    void refreshTableView();
    bool isScanning() const;
    // Tests: the port probed and the port NetBIOS queries go to, the scan's two steps' delays.
    void setScanPorts(int ftpPort, int netbiosPort);
    void setScanDelays(double probeSeconds, double nameSeconds);

    // Screen.
    void addNewTask();
    void openFTPwithIPAdressUsernamePassword(const std::string& address, const std::string& userName,
                                             const std::string& password);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfSectionsInTableView(kit::TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    std::optional<kit::IndexPath> tableViewWillSelectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;
    bool textFieldShouldReturn(kit::TextField&) override;
    void netServiceDidResolveAddress(kit::net::NetService&) override;
    void netServiceDidNotResolve(kit::net::NetService&, const kit::Value&) override;

    std::string className() const override { return "ftpServerPathViewController"; }

    // Tests.
    const std::vector<std::string>& savedTitles() const { return ftpServerTitles; }
    const std::vector<std::string>& scannedAddresses() const { return FTPServerKey; }
    std::string rowText(int section, int row) const;
    std::shared_ptr<newDownloadTaskViewController> form() const { return toController; }
    bool needsActivityIndicatorFor(int row) const;

    static constexpr const char* kFtpServer = "ftpServer";
    static constexpr const char* kFtpAutoServer = "ftpAutoServer";
    static constexpr const char* kFTPAutoFindServer = "FTPAutoFindServer";
    // Where each kind keeps its password.
    static constexpr std::size_t kSavedPassword = 2, kFoundPassword = 2, kScannedPassword = 3;

private:
    void reloadRecords();
    void resolve(const std::shared_ptr<kit::net::NetService>& service);
    void stopCurrentResolve();
    void didResolveInstance(kit::net::NetService& service);
    void showLoginPrompt(int tag, bool scanned);
    void openSaved(const std::string& title);
    void editSaved(const std::string& title);
    void editFound(const std::string& address);
    void editScanned(const std::string& address);
    void scanEnded(std::map<std::string, std::string> names, std::vector<std::string> addresses);

    kit::Value ftpServer, ftpAutoServer, FTPsocketAutoFind;
    std::vector<std::string> ftpServerTitles, FTPServerKey;
    std::vector<std::string> bonjourAddresses;

    std::shared_ptr<BrowserViewController> browser;
    std::shared_ptr<kit::net::NetService> currentResolve;
    std::shared_ptr<kit::Timer> timer, waitTimer;
    bool needsActivityIndicator = false, initialWaitOver = false;
    bool isModifyForAutoFind = false, isDeletingAutoFind = false;
    std::string reslovedServerAddress, reslovedHostName;

    std::string alertViewString, addressOfSocket;
    std::shared_ptr<kit::AlertView> loginAlert;
    std::shared_ptr<newDownloadTaskViewController> toController;

    std::unique_ptr<FTPPortScan> scan;
    std::map<std::string, std::string> netbiosNames;  // by address, for the life of the process
    int scanFtpPort = 21, scanNetbiosPort = 137;
    double probeDelay = 2.0, nameDelay = 4.0;
};
