#include "app/afp/ListAFPServerViewController.h"

#include <algorithm>

#include "app/afp/AFPAsyncFileResponse.h"
#include "app/afp/AddAFPServerViewController.h"
#include "app/afp/BrowserAFPViewController.h"
#include "app/afp/DownAFPFileViewController.h"
#include "app/afp/ListAFPFileViewController.h"
#include "app/settings/ServerCredentials.h"
#include "app/shell/LocalLibrary.h"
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

std::string text(const kit::Value& v) { return v.toText().value_or(""); }
std::string item(const kit::Value& entry, std::size_t i) {
    return entry.isArray() && entry.size() > i ? text(entry[i]) : std::string();
}
// The form stores a single space for a field left empty: it stands for no user name or password,
// never for a blank sent to the server.
std::string login(const std::string& stored) { return stored == " " ? std::string() : stored; }
std::string escape(const std::string& s) { return kit::url::encodeToPercentEscapeString(s); }

}  // namespace

std::shared_ptr<ListAFPServerViewController> ListAFPServerViewController::shared() {
    static auto* instance =
        new std::shared_ptr<ListAFPServerViewController>(std::make_shared<ListAFPServerViewController>());
    return *instance;
}

ListAFPServerViewController* ListAFPServerViewController::shareInstance() { return shared().get(); }

ListAFPServerViewController::ListAFPServerViewController() : ToolbarTableViewController(kit::TableViewStyle::Grouped) {}

ListAFPServerViewController::~ListAFPServerViewController() {
    if (waitTimer) waitTimer->invalidate();
}

void ListAFPServerViewController::initLibAFP() {
    AFPAsyncFileResponse::registerWithRelay();
    auto stored = credentials::readRecords(kInformationArray);
    if (stored.isArray()) {
        saved.clear();
        for (const auto& r : stored.arr())
            if (r.isDictionary()) saved.push_back(r);
        if (isViewLoaded()) tableView()->reloadData();
    }
}

void ListAFPServerViewController::autofindAFPServer() {
    ++searches;
    if (browser) browser->stop();
    browser = std::make_shared<BrowserAFPViewController>("title", false, false);
    browser->searchForServicesOfTypeInDomain("_afpovertcp._tcp.", "local.");
    waitOver = false;
    if (waitTimer) waitTimer->invalidate();
    waitTimer = kit::Timer::scheduled(1.0, false, [this](kit::Timer&) {
        waitOver = true;
        if (isViewLoaded() && (!findServerArray || findServerArray->empty())) tableView()->reloadData();
    });
}

void ListAFPServerViewController::setFindServerArray(std::shared_ptr<ServiceArray> services) {
    findServerArray = services ? std::move(services) : std::make_shared<ServiceArray>();
    if (isViewLoaded()) tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Screen.

void ListAFPServerViewController::viewDidLoad() {
    ToolbarTableViewController::viewDidLoad();
    oldSelect = -1;
    setTitle(localized("AFP Servers"));
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    buttonToolBar->setItems({kit::BarButtonItem::flexibleSpace(),
                             kit::BarButtonItem::withTitle(localized("Downloads"), kit::BarButtonItemStyle::Bordered, this,
                                                           &ListAFPServerViewController::showDownloads)});
    navigationItem()->setRightBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Add, this, &ListAFPServerViewController::addServer));
}

void ListAFPServerViewController::viewWillAppear(bool animated) {
    ToolbarTableViewController::viewWillAppear(animated);
    initLibAFP();
    autofindAFPServer();
    // The browsers' shared connection for collecting walks is let go whenever the list shows;
    // anything still reading holds its own session.
    if (!listAFPFileViewController) listAFPFileViewController = std::make_shared<ListAFPFileViewController>(0);
    listAFPFileViewController->freeAFPServer();
    tableView()->reloadData();
}

void ListAFPServerViewController::showDownloads() {
    if (auto* nav = navigationController()) nav->pushViewController(DownAFPFileViewController::shared(), true);
}

void ListAFPServerViewController::addServer() {
    auto form = std::make_shared<AddAFPServerViewController>();
    form->setInformationArrayKey(kInformationArray);
    if (auto* nav = navigationController()) nav->pushViewController(form, true);
}

int ListAFPServerViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    if (section == 0) return static_cast<int>(saved.size());
    return findServerArray ? static_cast<int>(findServerArray->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> ListAFPServerViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                                kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("afpServerCell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, "afpServerCell");
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
    cell->detailTextLabel()->setText("");
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < saved.size()) {
        cell->textLabel()->setText(kit::text::format("%@[AFP]", text(saved[row]["serverAddress"])));
    } else if (ip.section == 1 && findServerArray && row < findServerArray->size()) {
        auto& service = (*findServerArray)[row];
        cell->textLabel()->setText(service->name());
        if (auto spinner = resolver.accessoryFor(*service)) cell->setAccessoryView(spinner);
    }
    return cell;
}

void ListAFPServerViewController::pushBrowser(std::shared_ptr<ListAFPFileViewController> screen) {
    listAFPFileViewController = screen;
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void ListAFPServerViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0) {
        if (row >= saved.size()) return;
        if (oldSelect == ip.row && listAFPFileViewController) {
            if (auto* nav = navigationController()) nav->pushViewController(listAFPFileViewController, true);
            return;
        }
        oldSelect = ip.row;
        const auto r = saved[row];
        auto screen = std::make_shared<ListAFPFileViewController>(0);
        auto user = escape(login(text(r["userName"])));
        auto pass = escape(login(text(r["passwd"])));
        auto server = escapedServerAddress(text(r["serverAddress"]));
        screen->setUserNameString(user);
        screen->setPassWordString(pass);
        screen->setServerString(server);
        screen->setCurrentDirString(kit::text::format("afp://%@:%@@%@", user, pass, server));
        pushBrowser(screen);
    } else {
        table.deselectRowAtIndexPath(ip, true);
        if (findServerArray && row < findServerArray->size()) resolve((*findServerArray)[row], Purpose::Open);
    }
}

void ListAFPServerViewController::openAFPWithServerAddressUserNamePassWorld(const std::string& address,
                                                                          const std::string& userName,
                                                                          const std::string& password) {
    auto screen = std::make_shared<ListAFPFileViewController>(0);
    auto user = escape(login(userName)), pass = escape(login(password));
    screen->setUserNameString(user);
    screen->setPassWordString(pass);
    screen->setServerString(address);
    screen->setVolumeName("");
    screen->setPathString("");
    screen->setCurrentDirString(kit::text::format("afp://%@:%@@%@", user, pass, address));
    oldSelect = -1;
    pushBrowser(screen);
}

bool ListAFPServerViewController::textFieldShouldReturn(kit::TextField& field) {
    if (field.tag() == 101 && Password) Password->becomeFirstResponder();
    return true;
}

void ListAFPServerViewController::alertViewClickedButtonAtIndex(kit::AlertView&, int index) {
    if (!UserName) return;
    const std::string user = UserName->text(), pass = Password ? Password->text() : std::string();
    UserName.reset();
    Password.reset();
    if (index == 1) {  // "Connect": the login is kept for this server
        credentials::writeItem(kAutoServer, reslovedIP, kit::Value::array({reslovedServerAddress, user, pass}), kAutoServerPassword);
        defaults().synchronize();
    }
    // "As Guest" stores nothing and connects with what was typed (nothing: a guest).
    openAFPWithServerAddressUserNamePassWorld(reslovedServerAddress, user, pass);
}

// ---------------------------------------------------------------------------------------------
// Resolving Bonjour-found servers.

void ListAFPServerViewController::resolve(const std::shared_ptr<kit::net::NetService>& service, Purpose p) {
    resolver.resolve(service, p, std::weak_ptr<kit::net::NetServiceDelegate>(kit::shared(this)));
}

void ListAFPServerViewController::netServiceDidResolveAddress(kit::net::NetService& service) {
    if (!resolver.isCurrent(service)) return;
    auto [resolved, purpose] = resolver.finish();
    didResolveInstance(*resolved, purpose);
}

void ListAFPServerViewController::netServiceDidNotResolve(kit::net::NetService& service, const kit::Value&) {
    if (resolver.isCurrent(service)) resolver.stop();
}

void ListAFPServerViewController::didResolveInstance(kit::net::NetService& service, Purpose purpose) {
    if (!service.TXTRecordData()) return;
    reslovedHostName = service.hostName().value_or("");
    auto ip = firstIPv4Address(service);
    // A server announced on another port than AFP's own is reached there.
    reslovedIP = ip;
    reslovedServerAddress = ip;
    if (!ip.empty() && service.port() > 0 && service.port() != 548) reslovedServerAddress += ":" + std::to_string(service.port());
    if (purpose == Purpose::Delete) {
        credentials::removeItem(kAutoServer, ip);
        if (findServerArray) {
            auto list = std::make_shared<ServiceArray>(*findServerArray);
            list->erase(std::remove_if(list->begin(), list->end(), [&](auto& s) { return s->isSameService(service); }),
                        list->end());
            findServerArray = list;
        }
        if (isViewLoaded()) tableView()->reloadData();
        return;
    }
    auto entries = credentials::readItems(kAutoServer, kAutoServerPassword);
    const auto& entry = entries[ip];
    std::string user, pass;
    if (!item(entry, 1).empty() && !item(entry, 2).empty()) {
        user = item(entry, 1);
        pass = item(entry, 2);
    } else if (purpose == Purpose::Open) {
        auto prompt = showLoginPrompt(this, this);
        openAlert = prompt.alert;
        UserName = prompt.userName;
        Password = prompt.password;
        return;
    }
    if (purpose == Purpose::Edit) {
        auto form = std::make_shared<AddAFPServerViewController>();
        form->setServerDict(
            kit::Value::dictionary({{"serverAddress", reslovedServerAddress}, {"userName", user}, {"passwd", pass}}));
        form->setInformationArrayKey(kInformationArray);
        form->setIsAutoFindServer(true);
        form->setHostString(reslovedHostName);
        if (auto* nav = navigationController()) nav->pushViewController(form, true);
        return;
    }
    openAFPWithServerAddressUserNamePassWorld(reslovedServerAddress, user, pass);
}

// ---------------------------------------------------------------------------------------------
// Detail button and deletion.

void ListAFPServerViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) {
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < saved.size()) {
        auto form = std::make_shared<AddAFPServerViewController>();
        form->setServerDict(saved[row]);
        form->setInformationArrayKey(kInformationArray);
        if (auto* nav = navigationController()) nav->pushViewController(form, true);
    } else if (ip.section == 1 && findServerArray && row < findServerArray->size()) {
        resolve((*findServerArray)[row], Purpose::Edit);
    }
}

void ListAFPServerViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                              kit::TableViewCellEditingStyle style,
                                                                              kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < saved.size()) {
        credentials::forgetRecordPassword(kInformationArray, saved[row]);
        saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(row));
        kit::Value list = kit::Value::array();
        for (auto& r : saved) list.push_back(r);
        credentials::writeRecords(kInformationArray, list);
        table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Fade);
        oldSelect = -1;
    } else if (ip.section == 1 && findServerArray && row < findServerArray->size()) {
        resolve((*findServerArray)[row], Purpose::Delete);
    }
}
