#include "app/ftp/ftpServerPathViewController.h"

#include <algorithm>

#include "app/ftp/BrowserFTPViewController.h"
#include "app/ftp/FTPPortScan.h"
#include "app/ftp/FTPTextEncoding.h"
#include "app/ftp/listViewController.h"
#include "app/ftp/newDownloadTaskViewController.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/ServerCredentials.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

namespace {

using kit::localized;
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::string item(const kit::Value& entry, std::size_t i) {
    return entry.isArray() && entry.size() > i ? entry[i].toText().value_or("") : std::string();
}

std::vector<std::string> sortedKeys(const kit::Value& dictionary) {
    std::vector<std::string> keys;
    if (dictionary.isDictionary())
        for (const auto& [k, v] : dictionary.dict()) keys.push_back(k);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return kit::text::compareLocalizedCaseInsensitive(a, b) < 0; });
    return keys;
}

std::optional<std::string> firstIPv4(const kit::net::NetService& service) {
    for (const auto& a : service.addresses())
        if (!a.ipv6) return a.address;
    return std::nullopt;
}

constexpr int kLoginUserTag = 101, kLoginPasswordTag = 102;

void tellHome(void (QuorivistaMovieTableViewController::*update)()) {
    if (auto* app = QuorivistaAppDelegate::sharedDelegate())
        if (app->movieTableViewController) (app->movieTableViewController.get()->*update)();
}

}  // namespace

std::shared_ptr<ftpServerPathViewController> ftpServerPathViewController::shared() {
    static auto instance = std::make_shared<ftpServerPathViewController>();
    return instance;
}

ftpServerPathViewController* ftpServerPathViewController::sharedInstance() { return shared().get(); }

ftpServerPathViewController::ftpServerPathViewController() : kit::TableViewController(kit::TableViewStyle::Plain) {}

ftpServerPathViewController::~ftpServerPathViewController() {
    stopCurrentResolve();
    if (waitTimer) waitTimer->invalidate();
}

// ---------------------------------------------------------------------------------------------
// Opening a server.

std::shared_ptr<listViewController> ftpServerPathViewController::browserFor(const std::string& address,
                                                                           const std::string& port,
                                                                           const std::string& userName,
                                                                           const std::string& password,
                                                                           const std::string& passiveModeKey,
                                                                           const std::optional<std::string>& encoding) {
    std::string location, realPath;
    auto slash = address.find('/');
    if (port.empty()) {
        location = realPath = address + "/";
    } else if (slash == std::string::npos) {
        location = realPath = kit::text::format("%@:%@/", address, port);
    } else {
        std::string host = address.substr(0, slash), path = address.substr(slash);
        location = kit::text::format("%@:%@%@/", host, port, path);
        realPath = kit::text::format("%@:%@/", host, port);
    }
    auto list = std::make_shared<listViewController>("listViewController");
    list->setTitle(localized("Share Folders"));
    list->setUrlString(location);
    list->setRealPathString(realPath);
    list->setPassiveModeString(passiveModeKey);
    list->setUserName(userName);
    list->setPassWord(password);
    list->setFtpEncodingString(encoding);
    list->setPushToView(true);
    list->setListCompleted(true);
    return list;
}

bool ftpServerPathViewController::isEncoding(const std::string& name) { return ftp::isEncodingName(name); }

std::string ftpServerPathViewController::encodingOfSavedEntry(const kit::Value& entry) {
    if (entry.size() == 6) return item(entry, 4);
    if (entry.size() == 5 && isEncoding(item(entry, 4))) return item(entry, 4);
    return "UTF-8";
}

void ftpServerPathViewController::openSaved(const std::string& title) {
    const auto& entry = ftpServer[title];
    if (!entry.isArray()) return;
    auto list = browserFor(item(entry, 0), item(entry, 3), item(entry, 1), item(entry, 2), item(entry, 0),
                           encodingOfSavedEntry(entry));
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

void ftpServerPathViewController::openFTPwithIPAdressUsernamePassword(const std::string& address,
                                                                     const std::string& userName,
                                                                     const std::string& password) {
    // The server's own entry: a Bonjour-found one by its address, else a scanned one.
    std::shared_ptr<listViewController> list;
    const auto& found = ftpAutoServer[address];
    const auto& scanned = FTPsocketAutoFind[address];
    if (found.isArray())
        list = browserFor(item(found, 0), item(found, 3), userName, password, "YES", item(found, 4));
    else if (scanned.isArray())
        list = browserFor(item(scanned, 1), item(scanned, 4), userName, password, "YES", item(scanned, 5));
    else
        list = browserFor(address, "", userName, password, "YES", "UTF-8");
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

// ---------------------------------------------------------------------------------------------
// Screen.

void ftpServerPathViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    setTitle(localized("FTP Servers"));
    toController = std::make_shared<newDownloadTaskViewController>();
    navigationItem()->setRightBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Add, this, &ftpServerPathViewController::addNewTask));
    reloadRecords();
}

void ftpServerPathViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    if (defaults().stringForKey(settings::kFtpAutoServersSwitchValue).value_or("YES") != "NO") autofindFTPServer();
    // The scan's section fills again at the end of the next scan.
    FTPServerKey.clear();
    isModifyForAutoFind = false;
    // A server saved or edited in the form shows when the form closes.
    reloadRecords();
    tableView()->reloadData();
}

void ftpServerPathViewController::reloadRecords() {
    ftpServer = credentials::readItems(kFtpServer, kSavedPassword);
    ftpAutoServer = credentials::readItems(kFtpAutoServer, kFoundPassword);
    FTPsocketAutoFind = credentials::readItems(kFTPAutoFindServer, kScannedPassword);
    ftpServerTitles = sortedKeys(ftpServer);
}

std::string ftpServerPathViewController::rowText(int section, int row) const {
    auto r = static_cast<std::size_t>(row);
    if (section == 0 && r < ftpServerTitles.size()) {
        const auto& entry = ftpServer[ftpServerTitles[r]];
        return entry.size() == 6 ? item(entry, 5) : ftpServerTitles[r];
    }
    if (section == 1 && findServerArray && r < findServerArray->size()) return (*findServerArray)[r]->name();
    if (section == 2 && r < FTPServerKey.size()) {
        const auto& entry = FTPsocketAutoFind[FTPServerKey[r]];
        auto name = item(entry, 0);
        if (!name.empty()) return name;
        return item(entry, 1).empty() ? FTPServerKey[r] : item(entry, 1);
    }
    return {};
}

int ftpServerPathViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    if (section == 0) return static_cast<int>(ftpServerTitles.size());
    if (section == 1) return findServerArray ? static_cast<int>(findServerArray->size()) : 0;
    return static_cast<int>(FTPServerKey.size());
}

bool ftpServerPathViewController::needsActivityIndicatorFor(int row) const {
    return needsActivityIndicator && currentResolve && findServerArray && row >= 0 &&
           static_cast<std::size_t>(row) < findServerArray->size() &&
           (*findServerArray)[std::size_t(row)].get() == currentResolve.get();
}

std::shared_ptr<kit::TableViewCell> ftpServerPathViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                                kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("ftpServerPathCellIdentifier");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "ftpServerPathCellIdentifier");
    cell->textLabel()->setText(rowText(ip.section, ip.row));
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
    if (ip.section == 1 && needsActivityIndicatorFor(ip.row)) {
        auto spinner = std::make_shared<kit::ActivityIndicatorView>(kit::ActivityIndicatorViewStyle::Gray);
        spinner->startAnimating();
        cell->setAccessoryView(spinner);
    } else {
        cell->setAccessoryView(nullptr);
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

std::optional<kit::IndexPath> ftpServerPathViewController::tableViewWillSelectRowAtIndexPath(kit::TableView&,
                                                                                             kit::IndexPath ip) {
    if (ip.section == 1 && (!findServerArray || findServerArray->empty())) return std::nullopt;
    return ip;
}

void ftpServerPathViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    auto r = static_cast<std::size_t>(ip.row);
    if (ip.section == 0) {
        table.deselectRowAtIndexPath(ip, true);
        if (r < ftpServerTitles.size()) openSaved(ftpServerTitles[r]);
    } else if (ip.section == 1) {
        if (findServerArray && r < findServerArray->size()) resolve((*findServerArray)[r]);
    } else {
        table.deselectRowAtIndexPath(ip, true);
        if (r >= FTPServerKey.size()) return;
        const auto& entry = FTPsocketAutoFind[FTPServerKey[r]];
        if (!item(entry, 1).empty() && !item(entry, 2).empty() && !item(entry, 3).empty()) {
            openFTPwithIPAdressUsernamePassword(item(entry, 1), item(entry, 2), item(entry, 3));
            return;
        }
        addressOfSocket = item(entry, 1).empty() ? FTPServerKey[r] : item(entry, 1);
        showLoginPrompt(ip.row, true);
    }
}

// ---------------------------------------------------------------------------------------------
// The form.

void ftpServerPathViewController::addNewTask() {
    if (!toController) toController = std::make_shared<newDownloadTaskViewController>();
    toController->setChangeStatus(false);
    toController->setIsAutoFindServer(false);
    if (auto* nav = navigationController()) nav->pushViewController(toController, true);
}

void ftpServerPathViewController::editSaved(const std::string& title) {
    const auto& entry = ftpServer[title];
    toController->setFtpServerTitle(title);
    toController->setFtpServerPath(item(entry, 0));
    toController->setFtpUserName(item(entry, 1));
    toController->setFtpPassWord(item(entry, 2));
    toController->setFtpPortText(item(entry, 3));
    toController->setFtpEncodingText(encodingOfSavedEntry(entry));
    toController->setFtpAliases(entry.size() == 6 ? item(entry, 5) : std::string());
    if (auto* nav = navigationController()) nav->pushViewController(toController, true);
}

void ftpServerPathViewController::editFound(const std::string& address) {
    const auto& entry = ftpAutoServer[address];
    bool known = entry.isArray();
    toController->setChangeStatus(true);
    toController->setIsAutoFindServer(true);
    toController->setIsServiceResolve(false);
    toController->setFtpServerPath(address);
    toController->setFtpUserName(known ? item(entry, 1) : std::string());
    toController->setFtpPassWord(known ? item(entry, 2) : std::string());
    toController->setFtpPortText(known ? item(entry, 3) : std::string("21"));
    toController->setFtpEncodingText(known ? item(entry, 4) : std::string("UTF-8"));
    toController->setFtpAliases("");
    if (auto* nav = navigationController()) nav->pushViewController(toController, true);
}

void ftpServerPathViewController::editScanned(const std::string& address) {
    const auto& entry = FTPsocketAutoFind[address];
    toController->setIsAutoFindServer(true);
    toController->setIsServiceResolve(true);
    toController->setHostName(item(entry, 0));
    toController->setFtpServerPath(item(entry, 1).empty() ? address : item(entry, 1));
    toController->setFtpUserName(item(entry, 2));
    toController->setFtpPassWord(item(entry, 3));
    toController->setFtpPortText(item(entry, 4));
    toController->setFtpEncodingText(item(entry, 5));
    toController->setFtpAliases("");
    if (auto* nav = navigationController()) nav->pushViewController(toController, true);
}

void ftpServerPathViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) {
    if (!toController) toController = std::make_shared<newDownloadTaskViewController>();
    toController->setChangeStatus(true);
    toController->setIsAutoFindServer(false);
    auto r = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && r < ftpServerTitles.size()) {
        editSaved(ftpServerTitles[r]);
    } else if (ip.section == 1 && findServerArray && r < findServerArray->size()) {
        isModifyForAutoFind = true;
        resolve((*findServerArray)[r]);
    } else if (ip.section == 2 && r < FTPServerKey.size()) {
        editScanned(FTPServerKey[r]);
    }
}

void ftpServerPathViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                              kit::TableViewCellEditingStyle style,
                                                                              kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    auto r = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && r < ftpServerTitles.size()) {
        // The server's passive-mode choice stays for a server saved again at the address.
        credentials::removeItem(kFtpServer, ftpServerTitles[r]);
        defaults().synchronize();
        reloadRecords();
        table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Fade);
    } else if (ip.section == 1 && findServerArray && r < findServerArray->size()) {
        isDeletingAutoFind = true;
        resolve((*findServerArray)[r]);
    } else if (ip.section == 2 && r < FTPServerKey.size()) {
        // A scanned server is forgotten until a scan finds it again.
        credentials::removeItem(kFTPAutoFindServer, FTPServerKey[r]);
        defaults().synchronize();
        FTPServerKey.erase(FTPServerKey.begin() + static_cast<long>(r));
        FTPsocketAutoFind = credentials::readItems(kFTPAutoFindServer, kScannedPassword);
        table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Fade);
        tellHome(&QuorivistaMovieTableViewController::updateSocketFTPServer);
    }
}

// ---------------------------------------------------------------------------------------------
// Bonjour resolution of a found service, for opening, editing or deleting.

void ftpServerPathViewController::resolve(const std::shared_ptr<kit::net::NetService>& service) {
    stopCurrentResolve();
    if (isViewLoaded()) tableView()->reloadData();
    currentResolve = service;
    currentResolve->setDelegate(kit::weak(this));
    currentResolve->resolveWithTimeout(0);
    std::weak_ptr<kit::net::NetService> weakService = service;
    auto weakSelf = kit::weak(this);
    timer = kit::Timer::scheduled(1.0, false, [weakSelf, weakService](kit::Timer& fired) {
        auto self = weakSelf.lock();
        auto s = weakService.lock();
        if (!self || !s || self->timer.get() != &fired || self->currentResolve != s) return;
        self->needsActivityIndicator = true;
        if (self->isViewLoaded()) self->tableView()->reloadData();
    });
}

void ftpServerPathViewController::stopCurrentResolve() {
    needsActivityIndicator = false;
    if (timer) timer->invalidate();
    timer.reset();
    if (currentResolve) {
        currentResolve->stop();
        currentResolve.reset();
    }
}

void ftpServerPathViewController::netServiceDidResolveAddress(kit::net::NetService& service) {
    if (!currentResolve || currentResolve.get() != &service) return;
    auto keep = currentResolve;
    stopCurrentResolve();
    if (isViewLoaded()) tableView()->reloadData();
    didResolveInstance(*keep);
}

void ftpServerPathViewController::netServiceDidNotResolve(kit::net::NetService&, const kit::Value&) {
    stopCurrentResolve();
    isDeletingAutoFind = isModifyForAutoFind = false;
    if (isViewLoaded()) tableView()->reloadData();
}

void ftpServerPathViewController::didResolveInstance(kit::net::NetService& service) {
    if (!service.TXTRecordData()) return;
    reslovedHostName = service.hostName().value_or("");
    auto address = firstIPv4(service);
    if (isDeletingAutoFind) {
        isDeletingAutoFind = false;
        if (address) {
            credentials::removeItem(kFtpAutoServer, *address);
            defaults().synchronize();
            ftpAutoServer = credentials::readItems(kFtpAutoServer, kFoundPassword);
        }
        // The next search reports the service again; until then it is gone from the list.
        if (findServerArray) {
            auto list = std::make_shared<ServiceArray>(*findServerArray);
            list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& s) { return s.get() == &service; }),
                        list->end());
            findServerArray = list;
        }
        if (isViewLoaded()) tableView()->reloadData();
        return;
    }
    if (!address) return;
    reslovedServerAddress = *address;
    if (isModifyForAutoFind) {
        isModifyForAutoFind = false;
        editFound(reslovedServerAddress);
        return;
    }
    const auto& entry = ftpAutoServer[reslovedServerAddress];
    if (entry.isArray()) {
        openFTPwithIPAdressUsernamePassword(reslovedServerAddress, item(entry, 1), item(entry, 2));
        return;
    }
    showLoginPrompt(0, false);
}

// ---------------------------------------------------------------------------------------------
// Login prompt of a found server.

void ftpServerPathViewController::showLoginPrompt(int tag, bool scanned) {
    alertViewString = scanned ? "socketAlert" : "";
    loginAlert = std::make_shared<kit::AlertView>(std::string(), std::nullopt, this, localized("As Guest"),
                                                  std::vector<std::string>{localized("Connect")});
    loginAlert->setAlertViewStyle(kit::AlertViewStyle::LoginAndPasswordInput);
    if (auto user = loginAlert->textFieldAtIndex(0)) {
        user->setTag(kLoginUserTag);
        user->setPlaceholder(localized("User Name"));
        user->setDelegate(this);
    }
    if (auto pass = loginAlert->textFieldAtIndex(1)) {
        pass->setTag(kLoginPasswordTag);
        pass->setPlaceholder(localized("Password"));
        pass->setSecureTextEntry(true);
        pass->setDelegate(this);
    }
    loginAlert->setTag(tag);
    loginAlert->show();
}

bool ftpServerPathViewController::textFieldShouldReturn(kit::TextField& field) {
    if (field.tag() == kLoginUserTag && loginAlert)
        if (auto pass = loginAlert->textFieldAtIndex(1)) pass->becomeFirstResponder();
    return true;
}

void ftpServerPathViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    auto userField = alert.textFieldAtIndex(0);
    auto passField = alert.textFieldAtIndex(1);
    std::string user = userField ? userField->text() : std::string();
    std::string pass = passField ? passField->text() : std::string();
    bool scanned = alertViewString == "socketAlert";
    int tag = alert.tag();
    loginAlert.reset();
    std::string address;
    if (scanned) {
        address = addressOfSocket;
        if (index == 1 && tag >= 0 && static_cast<std::size_t>(tag) < FTPServerKey.size()) {
            address = FTPServerKey[std::size_t(tag)];
            // The login joins the entry: the port and encoding it holds (the scan's, or what the
            // form set) stay.
            const auto& entry = FTPsocketAutoFind[address];
            auto port = item(entry, 4).empty() ? std::string("21") : item(entry, 4);
            auto encoding = item(entry, 5).empty() ? std::string("UTF-8") : item(entry, 5);
            credentials::writeItem(kFTPAutoFindServer, address,
                                   kit::Value::array({item(entry, 0), address, user, pass, port, encoding}),
                                   kScannedPassword);
            defaults().synchronize();
            FTPsocketAutoFind = credentials::readItems(kFTPAutoFindServer, kScannedPassword);
        }
    } else {
        address = reslovedServerAddress;
        if (index == 1) {
            credentials::writeItem(kFtpAutoServer, address, kit::Value::array({address, user, pass, "21", "UTF-8"}),
                                   kFoundPassword);
            defaults().synchronize();
            ftpAutoServer = credentials::readItems(kFtpAutoServer, kFoundPassword);
        }
    }
    if (!address.empty()) openFTPwithIPAdressUsernamePassword(address, user, pass);
}

// ---------------------------------------------------------------------------------------------
// Discovery: the Bonjour search, and the port scan with NetBIOS names.

void ftpServerPathViewController::autofindFTPServer() {
    if (browser) browser->stop();
    auto search = std::make_shared<BrowserFTPViewController>("title", false, false);
    search->setServerList(kit::weak(this));
    browser = search;
    browser->searchForServicesOfTypeInDomain("_ftp._tcp.", "local.");
    if (waitTimer) waitTimer->invalidate();
    auto weak = kit::weak(this);
    waitTimer = kit::Timer::scheduled(1.0, false, [weak](kit::Timer&) {
        auto self = weak.lock();
        if (!self) return;
        self->initialWaitOver = true;
        if (self->isViewLoaded() && self->findServerArray && !self->findServerArray->empty())
            self->tableView()->reloadData();
    });
}

void ftpServerPathViewController::setFindServerArray(std::shared_ptr<ServiceArray> services) {
    findServerArray = std::move(services);
    if (isViewLoaded()) tableView()->reloadData();
}

void ftpServerPathViewController::addBonjourAddress(const std::string& address) {
    if (std::find(bonjourAddresses.begin(), bonjourAddresses.end(), address) == bonjourAddresses.end())
        bonjourAddresses.push_back(address);
}

bool ftpServerPathViewController::isScanning() const { return scan && scan->isRunning(); }

void ftpServerPathViewController::setScanPorts(int ftpPort, int netbiosPort) {
    scanFtpPort = ftpPort;
    scanNetbiosPort = netbiosPort;
}

void ftpServerPathViewController::setScanDelays(double probeSeconds, double nameSeconds) {
    probeDelay = probeSeconds;
    nameDelay = nameSeconds;
}

void ftpServerPathViewController::refreshTableView() {
    if (isScanning()) return;
    // Only the network the Wi-Fi interface is on now.
    auto prefix = kit::net::WifiInterface::networkPrefix();
    if (!prefix) return;
    // Each scan starts afresh: the hosts it finds are named again and prompt for their login.
    auto old = credentials::readItems(kFTPAutoFindServer, kScannedPassword);
    if (old.isDictionary())
        for (const auto& [address, entry] : old.dict()) credentials::removeItem(kFTPAutoFindServer, address);
    defaults().setObject(kFTPAutoFindServer, kit::Value::dictionary());
    defaults().synchronize();
    FTPPortScan::Options options;
    options.prefix = *prefix;
    options.ftpPort = scanFtpPort;
    options.netbiosPort = scanNetbiosPort;
    options.probeSeconds = probeDelay;
    options.nameSeconds = nameDelay;
    auto weak = kit::weak(this);
    scan = std::make_unique<FTPPortScan>(
        options, [weak] { return weak.lock() ? weak.lock()->bonjourAddresses : std::vector<std::string>{}; },
        [weak](std::vector<std::string> hosts, std::map<std::string, std::string> names) {
            if (auto self = weak.lock()) self->scanEnded(std::move(names), std::move(hosts));
        });
}

void ftpServerPathViewController::scanEnded(std::map<std::string, std::string> names, std::vector<std::string> hosts) {
    for (auto& [address, name] : names) netbiosNames[address] = name;
    // A host without a NetBIOS name is listed under its address.
    auto port = std::to_string(scanFtpPort);
    for (const auto& address : hosts) {
        auto it = netbiosNames.find(address);
        std::string name = it == netbiosNames.end() ? std::string() : it->second;
        credentials::writeItem(kFTPAutoFindServer, address, kit::Value::array({name, address, "", "", port, "UTF-8"}),
                               kScannedPassword);
    }
    defaults().synchronize();
    FTPsocketAutoFind = credentials::readItems(kFTPAutoFindServer, kScannedPassword);
    FTPServerKey = hosts;
    tellHome(&QuorivistaMovieTableViewController::updateSocketFTPServer);
    if (isViewLoaded()) tableView()->reloadData();
}
