#include "app/smb/ListServerViewController.h"

#include <algorithm>

#include "app/settings/ColorScheme.h"
#include "app/settings/ServerCredentials.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/LocalLibrary.h"
#include "app/smb/AddServerViewController.h"
#include "app/smb/DownloadViewController.h"
#include "app/smb/ListSMBFileViewController.h"
#include "app/smb/SMBAsyncFileResponse.h"
#include "app/smb/SMBAutoFindViewController.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toolbar.h"

namespace {

using kit::localized;
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
constexpr std::size_t kSocketPassword = 3;

std::string text(const kit::Value& v) { return v.toText().value_or(""); }
std::string item(const kit::Value& entry, std::size_t i) {
    return entry.isArray() && entry.size() > i ? text(entry[i]) : std::string();
}
std::string escape(const std::string& s) { return kit::url::encodeToPercentEscapeString(s); }

}  // namespace

std::vector<kit::Value> sortedByServerAddress(const kit::Value& records) {
    std::vector<kit::Value> out;
    for (auto& r : records.arr())
        if (r.isDictionary()) out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const kit::Value& a, const kit::Value& b) {
        return kit::text::compareLocalizedCaseInsensitive(a["serverAddress"].toText().value_or(""),
                                                         b["serverAddress"].toText().value_or("")) < 0;
    });
    return out;
}

std::shared_ptr<ListServerViewController> ListServerViewController::shared() {
    static auto* instance = new std::shared_ptr<ListServerViewController>(std::make_shared<ListServerViewController>());
    return *instance;
}

ListServerViewController* ListServerViewController::sharedInstance() { return shared().get(); }

ListServerViewController::ListServerViewController() : ToolbarTableViewController(kit::TableViewStyle::Plain) {}

ListServerViewController::~ListServerViewController() {
    if (waitTimer) waitTimer->invalidate();
}

void ListServerViewController::initLibSmb() {
    SMBAsyncFileResponse::registerWithRelay();
    // The settings entry is the list's store (a deletion writes the array back to it), so the list
    // always follows it; a missing entry is an empty list.
    auto saved = credentials::readRecords(kInformationArray);
    *dataSourceArray = sortedByServerAddress(saved);
    if (isViewLoaded()) tableView()->reloadData();
}

void ListServerViewController::autofindSMBServer() {
    if (browser) browser->stop();
    browser = std::make_shared<BrowserViewController>("title", false, false);
    browser->searchForServicesOfTypeInDomain("_smb._tcp.", "local.");
    initialWaitOver = false;
    if (waitTimer) waitTimer->invalidate();
    waitTimer = kit::Timer::scheduled(1.0, false, [this](kit::Timer&) { initialWaitOver = true; });
}

void ListServerViewController::setFindServerArray(std::shared_ptr<ServiceArray> services) {
    findServerArray = services ? std::move(services) : std::make_shared<ServiceArray>();
    if (isViewLoaded()) tableView()->reloadData();
}

void ListServerViewController::readSocketServers() {
    socketAutoFind = credentials::readItems(settings::kSMBSocketServer, kSocketPassword);
    SMBServerKey.clear();
    if (socketAutoFind.isDictionary())
        for (auto& [address, entry] : socketAutoFind.dict()) SMBServerKey.push_back(address);
    BonjourAutoFind = SMBAutoFindViewController::sharedInstance()->SMBIPAddress;
    // A server found both ways is shown once, among the Bonjour-found ones.
    SMBServerKey.erase(std::remove_if(SMBServerKey.begin(), SMBServerKey.end(),
                                      [&](const std::string& a) {
                                          return std::find(BonjourAutoFind.begin(), BonjourAutoFind.end(), a) !=
                                                 BonjourAutoFind.end();
                                      }),
                       SMBServerKey.end());
}

void ListServerViewController::refresh() {
    readSocketServers();
    if (!SMBServerKey.empty() || (socketAutoFind.isDictionary() && !socketAutoFind.dict().empty())) {
        std::string first;
        for (auto& [address, entry] : socketAutoFind.dict())
            if (first.empty() || address < first) first = address;
        if (!first.empty()) defaults().setObject("theFirstIPAddress", kit::Value(first));
    }
    if (isViewLoaded()) tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Screen.

void ListServerViewController::viewDidLoad() {
    ToolbarTableViewController::viewDidLoad();
    oldSelect = -1;
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    buttonToolBar->setItems({kit::BarButtonItem::flexibleSpace(),
                             kit::BarButtonItem::withTitle(localized("Downloads"), kit::BarButtonItemStyle::Bordered, this,
                                                           &ListServerViewController::showDownloads)});
    navigationItem()->setRightBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Add, this, &ListServerViewController::addServer));
}

void ListServerViewController::viewWillAppear(bool animated) {
    ToolbarTableViewController::viewWillAppear(animated);
    initLibSmb();
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    autofindSMBServer();
    readSocketServers();
    setTitle(localized("Share Servers"));
    tableView()->reloadData();
}

void ListServerViewController::showDownloads() {
    if (auto* nav = navigationController()) nav->pushViewController(DownloadViewController::shared(), true);
}

void ListServerViewController::addServer() {
    auto form = std::make_shared<AddServerViewController>();
    form->setInformationArrayKey(std::string(kInformationArray));
    if (auto* nav = navigationController()) nav->pushViewController(form, true);
}

int ListServerViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    switch (section) {
        case 0: return static_cast<int>(dataSourceArray->size());
        case 1: return findServerArray ? static_cast<int>(findServerArray->size()) : 0;
        default: return static_cast<int>(SMBServerKey.size());
    }
}

std::shared_ptr<kit::TableViewCell> ListServerViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                             kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("listServerCell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "listServerCell");
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < dataSourceArray->size()) {
        const auto& r = (*dataSourceArray)[row];
        auto alias = text(r["Alias"]);
        cell->textLabel()->setText(kit::text::format("%@[Samba]", alias.empty() ? text(r["serverAddress"]) : alias));
    } else if (ip.section == 1 && findServerArray && row < findServerArray->size()) {
        auto& service = (*findServerArray)[row];
        cell->textLabel()->setText(service->name());
        if (auto spinner = resolver.accessoryFor(*service)) cell->setAccessoryView(spinner);
    } else if (ip.section == 2 && row < SMBServerKey.size()) {
        const auto& entry = socketAutoFind[SMBServerKey[row]];
        auto name = item(entry, 0);
        cell->textLabel()->setText(kit::text::format("%@", name.empty() ? item(entry, 1) : name));
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

bool ListServerViewController::refuseWhileDownloading() {
    if (!(DownloadViewController::sharedInstanceExist() && DownloadViewController::sharedInstance()->isDownloading()))
        return false;
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"),
                                                 localized("Does not support cross directory download, when it's already downloading."),
                                                 nullptr, localized("OK"));
    openAlert->show();
    return true;
}

void ListServerViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0) {
        if (oldSelect == ip.row && listFileViewController) {
            if (auto* nav = navigationController()) nav->pushViewController(listFileViewController, true);
            return;
        }
        if (refuseWhileDownloading()) {
            table.deselectRowAtIndexPath(ip, true);
            return;
        }
        if (row >= dataSourceArray->size()) return;
        const auto r = (*dataSourceArray)[row];
        auto browserScreen = std::make_shared<ListSMBFileViewController>(0);
        auto user = escape(text(r["userName"]));
        auto pass = escape(text(r["passwd"]));
        browserScreen->setUserNameString(user);
        browserScreen->setPassWordString(pass);
        browserScreen->setWorkgroupString(r.contains("workgroup") ? std::optional(escape(text(r["workgroup"]))) : std::nullopt);
        auto server = escapedServerAddress(text(r["serverAddress"]));
        browserScreen->setServerString(server);
        browserScreen->setCurrentDirString(kit::text::format("smb://%@:%@@%@", user, pass, server));
        oldSelect = ip.row;
        listFileViewController = browserScreen;
        if (auto* nav = navigationController()) nav->pushViewController(browserScreen, true);
    } else if (ip.section == 1) {
        if (refuseWhileDownloading()) return;
        if (findServerArray && row < findServerArray->size()) resolve((*findServerArray)[row], Purpose::Open);
    } else if (row < SMBServerKey.size()) {
        const auto& entry = socketAutoFind[SMBServerKey[row]];
        if (!item(entry, 1).empty() && !item(entry, 2).empty() && !item(entry, 3).empty()) {
            auto wg = item(entry, 4);
            openSMBWithServerAddressUserNamePassWorldWorkgroup(item(entry, 1), item(entry, 2), item(entry, 3),
                                                              wg.empty() ? std::nullopt : std::optional(wg));
        } else {
            addressOfSocketSMB = item(entry, 1).empty() ? SMBServerKey[row] : item(entry, 1);
            showLoginPrompt(true, ip.row);
        }
    }
}

void ListServerViewController::openSMBWithServerAddressUserNamePassWorldWorkgroup(const std::string& address,
                                                                                  const std::string& userName,
                                                                                  const std::string& password,
                                                                                  const std::optional<std::string>& workgroup) {
    auto browserScreen = std::make_shared<ListSMBFileViewController>(0);
    auto user = escape(userName), pass = escape(password);
    browserScreen->setUserNameString(user);
    browserScreen->setPassWordString(pass);
    browserScreen->setWorkgroupString(workgroup);
    browserScreen->setServerString(address);
    browserScreen->setCurrentDirString(kit::text::format("smb://%@:%@@%@", user, pass, address));
    listFileViewController = browserScreen;
    oldSelect = -1;
    if (auto* nav = navigationController()) nav->pushViewController(browserScreen, true);
}

void ListServerViewController::showLoginPrompt(bool socket, int tag) {
    alertViewString = socket ? std::optional<std::string>("socketAlert") : std::nullopt;
    auto prompt = ::showLoginPrompt(this, this, tag);
    openAlert = prompt.alert;
    UserName = prompt.userName;
    Password = prompt.password;
}

bool ListServerViewController::textFieldShouldReturn(kit::TextField& field) {
    if (field.tag() == 101 && Password) Password->becomeFirstResponder();
    return true;
}

void ListServerViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    if (!UserName) return;
    const std::string user = UserName->text(), pass = Password ? Password->text() : std::string();
    bool socket = alertViewString && *alertViewString == "socketAlert";
    std::string address = socket ? addressOfSocketSMB : reslovedServerAddress;
    UserName.reset();
    Password.reset();
    if (index == 0) {  // "As Guest": nothing is stored
        openSMBWithServerAddressUserNamePassWorldWorkgroup(address, "", "", std::nullopt);
        return;
    }
    if (socket) {
        auto row = static_cast<std::size_t>(alert.tag());
        if (row < SMBServerKey.size()) address = SMBServerKey[row];
        const auto& entry = socketAutoFind[address];
        credentials::writeItem(settings::kSMBSocketServer, address,
                               kit::Value::array({item(entry, 0), address, user, pass, item(entry, 4)}), kSocketPassword);
        defaults().synchronize();
        readSocketServers();
    } else {
        credentials::writeHostLogin(
            reslovedHostName,
            kit::Value::dictionary({{"serverAddress", reslovedServerAddress}, {"userName", user}, {"passwd", pass}}));
    }
    openSMBWithServerAddressUserNamePassWorldWorkgroup(address, user, pass, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Resolving Bonjour-found servers.

void ListServerViewController::resolve(const std::shared_ptr<kit::net::NetService>& service, Purpose p) {
    resolver.resolve(service, p, std::weak_ptr<kit::net::NetServiceDelegate>(kit::shared(this)));
}

void ListServerViewController::netServiceDidResolveAddress(kit::net::NetService& service) {
    if (!resolver.isCurrent(service)) return;
    auto [resolved, purpose] = resolver.finish();
    didResolveInstance(*resolved, purpose);
}

void ListServerViewController::netServiceDidNotResolve(kit::net::NetService& service, const kit::Value&) {
    if (resolver.isCurrent(service)) resolver.stop();
}

void ListServerViewController::didResolveInstance(kit::net::NetService& service, Purpose purpose) {
    if (!service.TXTRecordData()) return;
    reslovedHostName = service.hostName().value_or("");
    if (purpose == Purpose::Delete) {
        if (!reslovedHostName.empty()) credentials::removeHostLogin(reslovedHostName);
        if (findServerArray)
            findServerArray->erase(std::remove_if(findServerArray->begin(), findServerArray->end(),
                                                  [&](auto& s) { return s->isSameService(service); }),
                                   findServerArray->end());
        if (isViewLoaded()) tableView()->reloadData();
        return;
    }
    reslovedServerAddress = firstIPv4Address(service);
    auto login = reslovedHostName.empty() ? kit::Value() : credentials::readHostLogin(reslovedHostName);
    std::string user, pass, alias;
    std::optional<std::string> workgroup;
    if (login.isDictionary()) {
        user = text(login["userName"]);
        pass = text(login["passwd"]);
        if (login.contains("workgroup")) workgroup = text(login["workgroup"]);
        alias = text(login["Alias"]);
    } else if (purpose == Purpose::Open) {
        showLoginPrompt(false, 0);
        return;
    }
    if (purpose == Purpose::Edit) {
        auto dict = kit::Value::dictionary({{"serverAddress", reslovedServerAddress}, {"userName", user}, {"passwd", pass}});
        if (!alias.empty()) dict["Alias"] = kit::Value(alias);
        if (workgroup) dict["workgroup"] = kit::Value(*workgroup);
        auto form = std::make_shared<AddServerViewController>();
        form->setServerDict(dict);
        form->setInformationArrayKey(std::string(kInformationArray));
        form->setIsAutoFindServer(true);
        form->setHostString(reslovedHostName);
        form->setIsServiceResolve(false);
        form->setHidesAlias(true);
        if (auto* nav = navigationController()) nav->pushViewController(form, true);
        return;
    }
    openSMBWithServerAddressUserNamePassWorldWorkgroup(reslovedServerAddress, user, pass, workgroup);
}

// ---------------------------------------------------------------------------------------------
// Detail button and deletion.

void ListServerViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) {
    auto row = static_cast<std::size_t>(ip.row);
    auto* nav = navigationController();
    if (ip.section == 0 && row < dataSourceArray->size()) {
        auto form = std::make_shared<AddServerViewController>();
        form->setServerDict((*dataSourceArray)[row]);
        form->setInformationArrayKey(std::string(kInformationArray));
        if (nav) nav->pushViewController(form, true);
    } else if (ip.section == 1 && findServerArray && row < findServerArray->size()) {
        resolve((*findServerArray)[row], Purpose::Edit);
    } else if (ip.section == 2 && row < SMBServerKey.size()) {
        const auto& entry = socketAutoFind[SMBServerKey[row]];
        auto form = std::make_shared<AddServerViewController>();
        form->setIsAutoFindServer(true);
        form->setIsServiceResolve(true);
        form->setHostName(item(entry, 0));
        form->setServerDict(kit::Value::dictionary({{"serverAddress", item(entry, 1)},
                                                    {"userName", item(entry, 2)},
                                                    {"passwd", item(entry, 3)},
                                                    {"workgroup", item(entry, 4)}}));
        if (nav) nav->pushViewController(form, true);
    }
}

void ListServerViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                           kit::TableViewCellEditingStyle style,
                                                                           kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < dataSourceArray->size()) {
        credentials::forgetRecordPassword(kInformationArray, (*dataSourceArray)[row]);
        dataSourceArray->erase(dataSourceArray->begin() + static_cast<std::ptrdiff_t>(row));
        kit::Value list = kit::Value::array();
        for (auto& r : *dataSourceArray) list.push_back(r);
        credentials::writeRecords(kInformationArray, list);
        if (oldSelect == ip.row) oldSelect = -1;
        table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Automatic);
    } else if (ip.section == 1 && findServerArray && row < findServerArray->size()) {
        resolve((*findServerArray)[row], Purpose::Delete);
    } else if (ip.section == 2 && row < SMBServerKey.size()) {
        // A NetBIOS-found server leaves the list with its stored login; the next probe finds it again.
        credentials::removeItem(settings::kSMBSocketServer, SMBServerKey[row]);
        readSocketServers();
        table.reloadData();
    }
}
