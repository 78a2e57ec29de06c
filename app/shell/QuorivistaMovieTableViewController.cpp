#include "app/shell/QuorivistaMovieTableViewController.h"

#include <algorithm>
#include <map>

#include "app/afp/ListAFPFileViewController.h"
#include "app/afp/ListAFPServerViewController.h"
#include "app/files/FileManagerTableViewController.h"
#include "app/ftp/ftpServerPathViewController.h"
#include "app/ftp/listViewController.h"
#include "app/nfs/ListNFSFileViewController.h"
#include "app/nfs/ListNFSServerViewController.h"
#include "app/player/MainViewController.h"
#include "app/servers/QuorivistaWifiViewController.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/QuorivistaAboutViewController.h"
#include "app/settings/ServerCredentials.h"
#include "app/settings/SettingsKeys.h"
#include "app/sftp/SFTPDownloadDelegate.h"
#include "app/sftp/SSHWrapper.h"
#include "app/sftp/sftpListViewController.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/InternetUtilitiesViewController.h"
#include "app/shell/LocalLibrary.h"
#include "app/shell/PasswordStore.h"
#include "app/shell/QuorivistaSubDirViewController.h"
#include "app/smb/DownloadViewController.h"
#include "app/smb/ListSMBFileViewController.h"
#include "app/smb/ListServerViewController.h"
#include "app/smb/SMBAutoFindViewController.h"
#include "app/upnp/ListUPNPFileViewController.h"
#include "app/upnp/RootViewController.h"
#include "app/webdav/ListWebDAVServerViewController.h"
#include "app/webdav/WebDAVClientViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/AudioSession.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toolbar.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

// An item of an entry array, "" when the entry is shorter.
std::string item(const kit::Value& entry, std::size_t i) { return i < entry.size() ? text(entry[i]) : ""; }

// A show switch is on unless it holds "NO".
bool shown(std::string_view key) { return !settings::isOff(key); }

constexpr std::string_view kDefaultSorting = "Default";
constexpr std::string_view kLocalFilesOnTop = "Local Files On Top";
constexpr std::string_view kLocalFilesOnly = "Local Files Only";
constexpr std::string_view kSharedServersOnly = "Shared Servers Only";
constexpr std::string_view kServerSectionOpenKey = "isServerSectionOpen";
constexpr std::string_view kLocalSectionOpenKey = "isLocalFileSectionOpenOpen";
constexpr std::string_view kGotoDownloadFolder = "gotoDownloadFolder";
constexpr std::string_view kSMBSwitchChanged = "smbAutoServersSwitchValueChanged";
constexpr std::string_view kFTPSwitchChanged = "ftpAutoServersSwitchValueChanged";

constexpr std::string_view kInformationArray = "informationArray";
constexpr std::string_view kWebDAVInformationArray = "WebDAVInformationArray";
constexpr std::string_view kNFSinformationArray = "NFSinformationArray";
constexpr std::string_view kFtpServer = "ftpServer";
constexpr std::string_view kFtpAutoServer = "ftpAutoServer";
constexpr std::string_view kFTPAutoFindServer = "FTPAutoFindServer";
constexpr std::string_view kSftpServer = "sftpServer";
constexpr std::string_view kAfpAutoServer = "afpAutoServer";

// Where each credentials entry keeps its password.
constexpr std::size_t kSMBSocketPassword = 3;     // [name, address, user, password, workgroup]
constexpr std::size_t kAfpAutoPassword = 2;       // [address, user, password]
constexpr std::size_t kFtpAutoPassword = 2;       // [address, user, password, port, encoding]
constexpr std::size_t kFTPAutoFindPassword = 3;   // [host, address, user, password, port, encoding]
constexpr std::size_t kFtpServerPassword = 2;     // [address, user, password, port, encoding, alias]
constexpr std::size_t kSftpServerPassword = 2;    // [address, user, password, port, alias]

constexpr int kUserNameTag = 101;
constexpr int kPassWordTag = 102;

// Keys of a dictionary in localized case-insensitive order.
std::vector<std::string> titlesInOrder(const kit::Value& dictionary) {
    std::vector<std::string> titles;
    for (auto& [k, v] : dictionary.dict()) titles.push_back(k);
    std::stable_sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        return kit::text::compareLocalizedCaseInsensitive(a, b) < 0;
    });
    return titles;
}

std::vector<std::string> keysOf(const kit::Value& dictionary) {
    std::vector<std::string> keys;
    for (auto& [k, v] : dictionary.dict()) keys.push_back(k);
    return keys;
}

// One service per name (a later one replaces an earlier one), in name order, in place.
void reduceToOnePerName(ServiceArray& services) {
    std::map<std::string, std::shared_ptr<kit::net::NetService>> byName;
    for (auto& s : services) byName[s->name()] = s;
    services.clear();
    for (auto& [name, s] : byName) services.push_back(s);
    BrowserViewController::sortByName(services);
}

std::optional<std::string> firstIPv4(const kit::net::NetService& service) {
    for (auto& a : service.addresses())
        if (!a.ipv6) return a.address;
    return std::nullopt;
}

// "ColorScheme", set to 0 where it is found missing (and then used as 0).
long long colorScheme() { return settings::currentColorScheme().value_or(0); }

bool systemAtLeast(std::string_view version) { return kit::Device::currentDevice().systemVersionAtLeast(version); }

std::shared_ptr<kit::AlertView> showAlert(std::optional<std::string> title, std::optional<std::string> message,
                                          kit::AlertViewDelegate* delegate, std::optional<std::string> cancel,
                                          std::vector<std::string> others = {}) {
    auto alert = std::make_shared<kit::AlertView>(std::move(title), std::move(message), delegate, std::move(cancel),
                                                  std::move(others));
    return alert;
}

}  // namespace

QuorivistaMovieTableViewController::QuorivistaMovieTableViewController() {
    setTitle(kit::localized("Quorivista"));
}

QuorivistaMovieTableViewController::~QuorivistaMovieTableViewController() {
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (currentResolve) {
        currentResolve->setDelegate({});
        currentResolve->stop();
    }
    if (moviePlayer) moviePlayer->stop();
}

// ---------------------------------------------------------------------------------------------
// Sections and their order.

std::string QuorivistaMovieTableViewController::sortingValue() const {
    return defaults().stringForKey(settings::kMainWindowSorting).value_or("");
}

std::optional<QuorivistaMovieTableViewController::SectionKind> QuorivistaMovieTableViewController::sectionKind(
    int section) const {
    auto sorting = sortingValue();
    if (sorting == kDefaultSorting) return section == 0 ? SectionKind::Servers : SectionKind::Local;
    if (sorting == kLocalFilesOnTop) return section == 0 ? SectionKind::Local : SectionKind::Servers;
    if (sorting == kLocalFilesOnly) return section == 0 ? std::optional(SectionKind::Local) : std::nullopt;
    if (sorting == kSharedServersOnly) return section == 0 ? std::optional(SectionKind::Servers) : std::nullopt;
    // Any other value: section 0 counts as servers, the others as local media.
    return section == 0 ? SectionKind::Servers : SectionKind::Local;
}

int QuorivistaMovieTableViewController::sectionOf(SectionKind kind) const {
    auto sorting = sortingValue();
    if (sorting == kDefaultSorting) return kind == SectionKind::Servers ? 0 : 1;
    if (sorting == kLocalFilesOnTop) return kind == SectionKind::Local ? 0 : 1;
    if (sorting == kLocalFilesOnly) return kind == SectionKind::Local ? 0 : -1;
    if (sorting == kSharedServersOnly) return kind == SectionKind::Servers ? 0 : -1;
    return -1;
}

bool QuorivistaMovieTableViewController::sectionOpen(SectionKind kind) const {
    return kind == SectionKind::Servers ? serverSectionOpen : localFileSectionOpen;
}

static bool knownSorting(const std::string& s) {
    return s == kDefaultSorting || s == kLocalFilesOnTop || s == kLocalFilesOnly || s == kSharedServersOnly;
}

int QuorivistaMovieTableViewController::numberOfSectionsInTableView(kit::TableView&) {
    auto sorting = sortingValue();
    if (sorting == kLocalFilesOnly || sorting == kSharedServersOnly) return 1;
    return 2;
}

int QuorivistaMovieTableViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    if (!knownSorting(sortingValue())) return 0;
    auto kind = sectionKind(section);
    if (!kind || !sectionOpen(*kind)) return 0;
    return *kind == SectionKind::Local ? int(allLocalFilePath.size()) : serverRowCount();
}

std::shared_ptr<kit::View> QuorivistaMovieTableViewController::tableViewViewForHeaderInSection(kit::TableView& tableView,
                                                                                             int section) {
    if (!knownSorting(sortingValue())) return nullptr;
    auto kind = sectionKind(section);
    if (!kind) return nullptr;
    std::string title =
        *kind == SectionKind::Servers
            ? kit::text::format("%@ [%d]", kit::localized("Shared Servers"), serverRowCount())
            : kit::text::format("%@ [%d]", kit::localized("Local Files"), static_cast<long long>(allLocalFilePath.size()));
    return std::make_shared<QuorivistaSectionHeaderView>(kit::Rect(0, 0, tableView.bounds().width(), 30), title,
                                                         section, sectionOpen(*kind), this);
}

std::shared_ptr<kit::TableViewCell> QuorivistaMovieTableViewController::tableViewCellForRowAtIndexPath(
    kit::TableView& tableView, kit::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, kCellIdentifier);
    cell->textLabel()->setText(" ");
    cell->detailTextLabel()->setText(" ");
    cell->textLabel()->setNumberOfLines(1);
    cell->imageView()->setImage(nullptr);
    if (systemAtLeast("7.0"))
        if (auto colour = settings::colorSchemeBackground(colorScheme())) cell->setBackgroundColor(*colour);
    auto kind = sectionKind(indexPath.section);
    if (kind == SectionKind::Local) return cellForLocalFilesWithIndexWithCell(tableView, indexPath, cell);
    return cellForSharedServerWithIndexWithCell(tableView, indexPath, cell);
}

void QuorivistaMovieTableViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& tableView,
                                                                        kit::IndexPath indexPath) {
    if (sectionKind(indexPath.section) == SectionKind::Local)
        LocalFiletableViewDidSelectRowAtIndexPath(tableView, indexPath);
    else
        SharedServertableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

bool QuorivistaMovieTableViewController::tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath) {
    if (sectionKind(indexPath.section) == SectionKind::Local) return indexPath.row < int(allLocalFilePath.size());
    // Saved servers of every protocol can be deleted here; found ones come back by themselves.
    auto row = serverRowAt(indexPath.row);
    if (!row) return false;
    switch (row->group) {
        case ServerGroup::SavedSMB:
        case ServerGroup::WebDAV:
        case ServerGroup::SavedFTP:
        case ServerGroup::SavedSFTP:
        case ServerGroup::SavedNFS:
            return true;
        default:
            return false;
    }
}

void QuorivistaMovieTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    kit::TableView& tableView, kit::TableViewCellEditingStyle style, kit::IndexPath indexPath) {
    if (sectionKind(indexPath.section) == SectionKind::Local)
        cellForLocalFiletableViewCommitEditingStyleForRowAtIndexPath(tableView, style, indexPath);
    else
        cellForSharedtableViewCommitEditingStyleForRowAtIndexPath(tableView, style, indexPath);
}

void QuorivistaMovieTableViewController::sectionHeaderViewSectionOpened(QuorivistaSectionHeaderView&, int section) {
    auto kind = sectionKind(section);
    if (!kind) return;
    bool& open = *kind == SectionKind::Servers ? serverSectionOpen : localFileSectionOpen;
    open = !open;
    defaults().setObject(*kind == SectionKind::Servers ? kServerSectionOpenKey : kLocalSectionOpenKey,
                         kit::Value(open ? "YES" : "NO"));
    tableView()->reloadSections({section}, kit::TableViewRowAnimation::Automatic);
    defaults().synchronize();
}

void QuorivistaMovieTableViewController::sectionHeaderViewSectionClosed(QuorivistaSectionHeaderView&, int section) {
    auto kind = sectionKind(section);
    if (!kind) return;
    auto table = tableView();
    int shownRows = table->numberOfRowsInSection(section);
    bool& open = *kind == SectionKind::Servers ? serverSectionOpen : localFileSectionOpen;
    open = !open;
    defaults().setObject(*kind == SectionKind::Servers ? kServerSectionOpenKey : kLocalSectionOpenKey,
                         kit::Value(open ? "YES" : "NO"));
    auto& removed = *kind == SectionKind::Servers ? serverIndexPaths : localFileIndexPaths;
    removed.clear();
    for (int r = 0; r < shownRows; ++r) removed.push_back({section, r});
    if (open)
        table->reloadSections({section}, kit::TableViewRowAnimation::Automatic);
    else
        table->deleteRowsAtIndexPaths(removed, kit::TableViewRowAnimation::Automatic);
    defaults().synchronize();
}

// ---------------------------------------------------------------------------------------------
// Set-up and appearance.

void QuorivistaMovieTableViewController::setBackgroundColor() {
    if (auto colour = settings::colorSchemeBackground(colorScheme())) {
        view()->setBackgroundColor(*colour);
        tableView()->setBackgroundColor(*colour);
    }
}

void QuorivistaMovieTableViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    auto& center = kit::NotificationCenter::defaultCenter();
    auto weakSelf = kit::weak(this);
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setBarStyle(kit::BarStyle::Black);
        nav->navigationBar()->setTranslucent(false);
    }
    center.addObserver(this, std::string(kGotoDownloadFolder), nullptr, [weakSelf](const kit::Notification&) {
        if (auto self = weakSelf.lock()) self->gotoDownloadFolder();
    });

    settingsButton = kit::Button::buttonWithType(kit::ButtonType::Custom);
    settingsButton->setFrame({0, 0, 32, 32});
    settingsButton->setImage(kit::Image::imageNamed("settings.png"));
    settingsButton->setAccessibilityLabel("settings");
    settingsButton->addTarget(this, &QuorivistaMovieTableViewController::showMoreScreen, kit::ControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withCustomView(settingsButton));

    bool seven = systemAtLeast("7.0");
    wifiButton = kit::Button::buttonWithType(kit::ButtonType::Custom);
    wifiButton->setFrame({0, 0, 40, 40});
    wifiButton->setImage(kit::Image::imageNamed(seven ? "wifi.png" : "icon_wifi.png"));
    wifiButton->setAccessibilityLabel("wifi");
    wifiButton->addTarget(this, &QuorivistaMovieTableViewController::showWifiScreen, kit::ControlEventTouchUpInside);
    auto inset = tableView()->contentInset();
    inset.bottom = 46;
    tableView()->setContentInset(inset);
    setBackgroundColor();

    toolBar = std::make_shared<kit::Toolbar>();
    toolBar->setBarStyle(kit::BarStyle::Black);
    toolBar->sizeToFit();
    networkButton = kit::Button::buttonWithType(kit::ButtonType::Custom);
    networkButton->setFrame({0, 0, 40, 40});
    networkButton->setImage(kit::Image::imageNamed(seven ? "network.png" : "icon_network.png"));
    networkButton->setAccessibilityLabel("network");
    networkButton->addTarget(this, &QuorivistaMovieTableViewController::InternetUtility, kit::ControlEventTouchUpInside);
    toolBar->setItems({
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Organize, this,
                                           &QuorivistaMovieTableViewController::newFolder),
        kit::BarButtonItem::flexibleSpace(),
        kit::BarButtonItem::withCustomView(wifiButton),
        kit::BarButtonItem::flexibleSpace(),
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Refresh, this,
                                           &QuorivistaMovieTableViewController::tableRefresh),
        kit::BarButtonItem::flexibleSpace(),
        kit::BarButtonItem::withCustomView(networkButton),
    });
    placeToolBar();

    allLocalFilePath.clear();
    localFileIndexPaths.clear();
    serverIndexPaths.clear();
    isGotoDownloadFolder = false;

    serverSectionOpen = !settings::isOff(kServerSectionOpenKey);
    localFileSectionOpen = !settings::isOff(kLocalSectionOpenKey);
    if (!knownSorting(sortingValue())) defaults().setObject(settings::kMainWindowSorting, kit::Value(kDefaultSorting));

    center.addObserver(this, std::string(kSMBSwitchChanged), nullptr, [weakSelf](const kit::Notification&) {
        if (auto self = weakSelf.lock()) self->updateSocketSMBServers();
    });
    center.addObserver(this, std::string(kFTPSwitchChanged), nullptr, [weakSelf](const kit::Notification&) {
        if (auto self = weakSelf.lock()) self->updateSocketFTPServer();
    });
}

void QuorivistaMovieTableViewController::placeToolBar() {
    if (!toolBar) return;
    auto* nav = navigationController();
    library::placeToolbar(*toolBar, nav ? *nav->view() : *view(), *tableView(), interfaceOrientation());
}

void QuorivistaMovieTableViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    auto& app = kit::Application::sharedApplication();
    app.setIdleTimerDisabled(false);
    app.setStatusBarHidden(false);
    auto* nav = navigationController();
    if (!isGotoDownloadFolder && nav) nav->view()->addSubview(toolBar);

    if (settings::isOn(settings::kITunesSharingSwitch))
        DocumentDirectory::moveInDocument();
    else
        DocumentDirectory::moveOutDocument();
    if (!defaults().hasKey(kNFSinformationArray)) defaults().setObject(kNFSinformationArray, kit::Value::array());

    auto store = PasswordStore::read();
    passwordDictionary = store ? *store : kit::Value();

    placeToolBar();
    setBackgroundColor();

    ListServerViewController::sharedInstance()->initLibSmb();
    ListServerViewController::sharedInstance()->autofindSMBServer();
    ListNFSServerViewController::sharedInstance()->initLibnfs();
    ListNFSServerViewController::sharedInstance()->autofindNFSServer();
    ftpServerPathViewController::sharedInstance()->autofindFTPServer();
    ListAFPServerViewController::shareInstance()->autofindAFPServer();
    isNFS = isFTP = isAFP = false;

    reloadServer();
    reloadMedia();

    if (!downloadDelegate) {
        downloadDelegate = std::make_shared<SFTPDownloadDelegate>();
        downloadDelegate->setIsDownloading(false);
        downloadDelegate->setIsMutex(false);
    }
    if (systemAtLeast("7.0")) setBackgroundColor();
}

void QuorivistaMovieTableViewController::viewDidAppear(bool animated) {
    kit::TableViewController::viewDidAppear(animated);
    auto& app = kit::Application::sharedApplication();
    auto* nav = navigationController();
    if (!systemAtLeast("6.0"))
        app.setStatusBarOrientation(interfaceOrientation());
    else if (nav)
        library::forceLandscapeIfLocked(*nav, *toolBar, interfaceOrientation());

    if (isGotoDownloadFolder) {
        auto list = std::make_shared<QuorivistaSubDirViewController>();
        list->setDirPath(DocumentDirectory::currentDocumentDirectory() + "/Download");
        if (nav) nav->pushViewController(list, true);
    }
    isGotoDownloadFolder = false;
    if (nav) nav->setNavigationBarHidden(false, false);

    RootViewController::sharedInstance()->initLibUPNP();
    updateUPnPServers();
    ListServerViewController::sharedInstance()->autofindSMBServer();
    updateSMBServers();
    ftpServerPathViewController::sharedInstance()->autofindFTPServer();
    updateFTPServers();
    ListNFSServerViewController::sharedInstance()->autofindNFSServer();
    updateNFSServers();
    ListAFPServerViewController::shareInstance()->autofindAFPServer();
    updateAFPServers();

    tableView()->reloadData();
    tableView()->setScrollEnabled(true);
}

void QuorivistaMovieTableViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (toolBar) toolBar->removeFromSuperview();
}

void QuorivistaMovieTableViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o,
                                                                                double duration) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, duration);
    if (!toolBar) return;
    auto* nav = navigationController();
    kit::Rect parent = nav ? nav->view()->bounds() : view()->bounds();
    double height = toolBar->frame().height();
    toolBar->setFrame({0, parent.height() - height, parent.width(), height});
    toolBar->setHidden(true);
}

void QuorivistaMovieTableViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    if (!toolBar) return;
    placeToolBar();
    toolBar->setHidden(false);
}

// ---------------------------------------------------------------------------------------------
// Toolbar and bar actions.

void QuorivistaMovieTableViewController::pushScreen(std::shared_ptr<kit::ViewController> screen) {
    if (auto* nav = navigationController(); nav && screen) nav->pushViewController(std::move(screen), true);
}

void QuorivistaMovieTableViewController::newFolder(kit::BarButtonItem*) {
    auto manager = FileManagerTableViewController::sharedInstance();
    manager->setCurrentPath(DocumentDirectory::currentDocumentDirectory());
    pushScreen(manager);
}

void QuorivistaMovieTableViewController::showWifiScreen(kit::Button*) {
    auto store = PasswordStore::read();
    passwordDictionary = store ? *store : kit::Value();
    if (auto saved = PasswordStore::lookup(store, PasswordStore::kWIFIView)) {
        savedPassword = saved;
        checkWIFIPassword();
        return;
    }
    pushScreen(QuorivistaWifiViewController::sharedInstance());
}

void QuorivistaMovieTableViewController::showPasswordPrompt(const std::string& tag) {
    alertViewTag = tag;
    openAlert = showAlert(kit::localized("Enter password"), std::nullopt, this, kit::localized("Cancel"),
                          {kit::localized("OK")});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::SecureTextInput);
    emailTextField = openAlert->textFieldAtIndex(0);
    emailTextField->setSecureTextEntry(true);
    emailTextField->setTextAlignment(kit::TextAlignment::Center);
    openAlert->show();
}

void QuorivistaMovieTableViewController::checkWIFIPassword() { showPasswordPrompt("checkWIFIPassword"); }

void QuorivistaMovieTableViewController::tableRefresh(kit::BarButtonItem*) {
    reloadServer();
    reloadMedia();
    restartDiscovery();
}

void QuorivistaMovieTableViewController::restartDiscovery() {
    ListServerViewController::sharedInstance()->autofindSMBServer();
    ListNFSServerViewController::sharedInstance()->autofindNFSServer();
    ftpServerPathViewController::sharedInstance()->autofindFTPServer();
    ListAFPServerViewController::shareInstance()->autofindAFPServer();
}

void QuorivistaMovieTableViewController::InternetUtility(kit::Button*) {
    pushScreen(std::make_shared<InternetUtilitiesViewController>(kit::TableViewStyle::Grouped));
}

void QuorivistaMovieTableViewController::showMoreScreen(kit::Button*) {
    pushScreen(std::make_shared<QuorivistaAboutViewController>(kit::TableViewStyle::Grouped));
}

void QuorivistaMovieTableViewController::gotoDownloadFolder() { isGotoDownloadFolder = true; }

void QuorivistaMovieTableViewController::showWrongPassword() {
    // No delegate: the answer changes nothing.
    openAlert = showAlert(kit::localized("Failed"), kit::localized("Wrong password\n"), nullptr, kit::localized("OK"));
    openAlert->show();
}

void QuorivistaMovieTableViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) {
    const std::string tag = alertViewTag;
    auto fieldText = [](const std::shared_ptr<kit::TextField>& f) { return f ? f->text() : std::string(); };

    if (tag == "checkWIFIPassword" || tag == "checkPassword" || tag == "checkDeletePassword") {
        if (buttonIndex == 0) return;  // Cancel
        std::string typed = fieldText(alert.textFieldAtIndex(0));
        if (!PasswordStore::matches(savedPassword, typed)) {
            showWrongPassword();
            return;
        }
        if (tag == "checkWIFIPassword") {
            pushScreen(QuorivistaWifiViewController::sharedInstance());
        } else if (tag == "checkPassword") {
            auto list = std::make_shared<QuorivistaSubDirViewController>();
            list->setDirPath(currentPath);
            pushScreen(list);
            currentPath.clear();
        } else {
            if (auto key = DocumentDirectory::passwordPathOfRealPath(deletePath)) PasswordStore::clear(*key);
            deleteFolderContentsSettings(deletePath);
            kit::FileManager::removeItem(deletePath);
            deletePath.clear();
            reloadMedia();
        }
        return;
    }

    // Login prompts: "As Guest" (0) and "Connect" (1).
    const std::string user = fieldText(UserName), pass = fieldText(PassWord);
    const bool connect = buttonIndex == 1;
    if (tag == "smbLoginAlertView") {
        if (connect) {
            auto record = kit::Value::dictionary(
                {{"serverAddress", reslovedServerAddress}, {"userName", user}, {"passwd", pass}});
            credentials::writeHostLogin(reslovedHostName, record);
        }
        openSMBWithServerAddressUserNamePassWorldWorkgroup(reslovedServerAddress, user, pass, std::nullopt);
    } else if (tag == "afpLoginAlertView") {
        if (connect) {
            credentials::writeItem(kAfpAutoServer, reslovedServerAddress,
                                   kit::Value::array({reslovedServerAddress, user, pass}), kAfpAutoPassword);
            defaults().synchronize();
        }
        openAFPwithIPAdressUsernamePassword(reslovedServerAddress, user, pass);
    } else if (tag == "ftpLoginAlertView") {
        if (connect) {
            credentials::writeItem(kFtpAutoServer, reslovedServerAddress,
                                   kit::Value::array({reslovedServerAddress, user, pass, "21", "UTF-8"}),
                                   kFtpAutoPassword);
            ftpAutoServerDictionary = credentials::readItems(kFtpAutoServer, kFtpAutoPassword);
            defaults().synchronize();
        }
        openFTPwithIPAdressUsernamePassword(reslovedServerAddress, user, pass);
    } else if (tag == "socketAlert") {
        int index = alert.tag();
        if (isSocketFTPorSMB) {
            if (connect && index >= 0 && index < int(FTPServerKey.size())) {
                const std::string address = FTPServerKey[std::size_t(index)];
                const auto& entry = socketAutoFindFTP[address];
                credentials::writeItem(kFTPAutoFindServer, address,
                                       kit::Value::array({item(entry, 0), address, user, pass, "21", "UTF-8"}),
                                       kFTPAutoFindPassword);
                defaults().synchronize();
                socketAutoFindFTP = credentials::readItems(kFTPAutoFindServer, kFTPAutoFindPassword);
                openFTPwithIPAdressUsernamePassword(address, user, pass);
            } else {
                openFTPwithIPAdressUsernamePassword(alertViewString, user, pass);
            }
        } else {
            if (connect && index >= 0 && index < int(SMBServerKey.size())) {
                const std::string address = SMBServerKey[std::size_t(index)];
                saveChangeForSocketPasswordWithTag(user, pass, index);
                openSMBWithServerAddressUserNamePassWorldWorkgroup(address, user, pass, std::nullopt);
            } else {
                openSMBWithServerAddressUserNamePassWorldWorkgroup(alertViewString, user, pass, std::nullopt);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Server rows.

void QuorivistaMovieTableViewController::updateSMBServers() {
    auto* list = ListServerViewController::sharedInstance();
    list->initLibSmb();
    smbServerArray = shown(settings::kShareServersSwitchValue) ? list->dataSourceArray : nullptr;
    if (shown(settings::kSmbAutoServersSwitchValue)) {
        findServerArray = list->findServerArray;
        if (findServerArray) reduceToOnePerName(*findServerArray);
    } else {
        findServerArray.reset();
    }
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateSMBSocketServer() {
    SMBServerKey.clear();
    if (!shown(settings::kSmbAutoServersSwitchValue)) {
        socketAutoFindSMB = kit::Value();
        return;
    }
    socketAutoFindSMB = credentials::readItems(settings::kSMBSocketServer, kSMBSocketPassword);
    const auto& bonjour = SMBAutoFindViewController::sharedInstance()->SMBIPAddress;
    for (auto& address : keysOf(socketAutoFindSMB))
        if (std::find(bonjour.begin(), bonjour.end(), address) == bonjour.end()) SMBServerKey.push_back(address);
}

void QuorivistaMovieTableViewController::updateSocketSMBServers() {
    updateSMBSocketServer();
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateSocketFTPServer() {
    FTPServerKey.clear();
    if (!shown(settings::kFtpAutoServersSwitchValue)) {
        socketAutoFindFTP = kit::Value();
    } else {
        socketAutoFindFTP = credentials::readItems(kFTPAutoFindServer, kFTPAutoFindPassword);
        FTPServerKey = keysOf(socketAutoFindFTP);
    }
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateFTPServers() {
    if (shown(settings::kFtpServersSwitchValue)) {
        ftpServerDictionary = credentials::readItems(kFtpServer, kFtpServerPassword);
    } else {
        ftpServerDictionary = kit::Value();
    }
    ftpServerTitles = titlesInOrder(ftpServerDictionary);
    if (shown(settings::kFtpAutoServersSwitchValue)) {
        ftpAutoServerDictionary = credentials::readItems(kFtpAutoServer, kFtpAutoPassword);
        findFTPServerArray = ftpServerPathViewController::sharedInstance()->findServerArray;
    } else {
        findFTPServerArray.reset();
    }
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateUPnPServers() {
    std::vector<std::shared_ptr<UPnPDevice>> devices;
    auto* list = RootViewController::sharedInstance();
    if (shown(settings::kUPnPServersSwitchValue)) devices = list->addedDeviceArray;
    if (shown(settings::kUPnPAutoServersSwitchValue))
        devices.insert(devices.end(), list->deviceArray.begin(), list->deviceArray.end());
    std::map<std::string, std::shared_ptr<UPnPDevice>> byName;
    for (auto& d : devices)
        if (d) byName[d->friendlyName] = d;
    upnpServerArray.clear();
    for (auto& [name, d] : byName) upnpServerArray.push_back(d);
    std::stable_sort(upnpServerArray.begin(), upnpServerArray.end(), [](const auto& a, const auto& b) {
        return kit::text::compareLocalizedCaseInsensitive(a->friendlyName, b->friendlyName) < 0;
    });
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateNFSServers() {
    auto* list = ListNFSServerViewController::sharedInstance();
    list->initLibnfs();
    nfsServerDictionary = shown(settings::kNFSServerSwitchValue) ? list->dataSourceArray : nullptr;
    if (shown(settings::kNfsAutoServersSwitchValue)) {
        findNFSServerArray = list->findServerArray;
        if (findNFSServerArray) reduceToOnePerName(*findNFSServerArray);
    } else {
        findNFSServerArray.reset();
    }
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::updateAFPServers() {
    findAFPServerArray = ListAFPServerViewController::shareInstance()->findServerArray;
    if (isViewLoaded()) tableView()->reloadData();
}

void QuorivistaMovieTableViewController::reloadServer() {
    if (shown(settings::kWebDAVServersSwitchValue)) {
        auto records = credentials::readRecords(kWebDAVInformationArray);
        webdavServerArray = sortedByServerAddress(records);
    } else {
        webdavServerArray.clear();
    }
    sftpServerDictionary =
        shown(settings::kSftpServersSwitchValue) ? credentials::readItems(kSftpServer, kSftpServerPassword) : kit::Value();
    sftpServerTitles = titlesInOrder(sftpServerDictionary);
    // The saved NFS servers are read again here too, so that a refresh never hides them.
    auto* nfs = ListNFSServerViewController::sharedInstance();
    nfs->initLibnfs();
    nfsServerDictionary = shown(settings::kNFSServerSwitchValue) ? nfs->dataSourceArray : nullptr;
    findNFSServerArray = shown(settings::kNfsAutoServersSwitchValue) ? nfs->findServerArray : nullptr;
    if (isViewLoaded()) tableView()->reloadData();
}

int QuorivistaMovieTableViewController::serverRowCount() const {
    int count = 0;
    for (int g = 0; g <= int(ServerGroup::BonjourAFP); ++g) {
        switch (ServerGroup(g)) {
            case ServerGroup::SavedSMB: count += smbServerArray ? int(smbServerArray->size()) : 0; break;
            case ServerGroup::BonjourSMB: count += SMBServer(); break;
            case ServerGroup::ProbedSMB: count += socketSMB(); break;
            case ServerGroup::UPnP: count += int(upnpServerArray.size()); break;
            case ServerGroup::WebDAV: count += int(webdavServerArray.size()); break;
            case ServerGroup::SavedFTP: count += int(ftpServerTitles.size()); break;
            case ServerGroup::BonjourFTP: count += FTPServer(); break;
            case ServerGroup::ProbedFTP: count += socketFTP(); break;
            case ServerGroup::SavedSFTP: count += int(sftpServerTitles.size()); break;
            case ServerGroup::SavedNFS: count += nfsServerDictionary ? int(nfsServerDictionary->size()) : 0; break;
            case ServerGroup::BonjourNFS: count += NFSServer(); break;
            case ServerGroup::BonjourAFP: count += AFPServer(); break;
        }
    }
    return count;
}

std::optional<QuorivistaMovieTableViewController::ServerRow> QuorivistaMovieTableViewController::serverRowAt(
    int row) const {
    if (row < 0) return std::nullopt;
    const int sizes[] = {
        smbServerArray ? int(smbServerArray->size()) : 0,
        SMBServer(),
        socketSMB(),
        int(upnpServerArray.size()),
        int(webdavServerArray.size()),
        int(ftpServerTitles.size()),
        FTPServer(),
        socketFTP(),
        int(sftpServerTitles.size()),
        nfsServerDictionary ? int(nfsServerDictionary->size()) : 0,
        NFSServer(),
        AFPServer(),
    };
    for (int g = 0; g <= int(ServerGroup::BonjourAFP); ++g) {
        if (row < sizes[g]) return ServerRow{ServerGroup(g), row};
        row -= sizes[g];
    }
    return std::nullopt;
}

std::string QuorivistaMovieTableViewController::serverRowText(const ServerRow& row) const {
    auto i = std::size_t(row.index);
    auto orElse = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
    switch (row.group) {
        case ServerGroup::SavedSMB: {
            const auto& r = (*smbServerArray)[i];
            return kit::text::format("[SMB] %@", orElse(text(r["Alias"]), text(r["serverAddress"])));
        }
        case ServerGroup::BonjourSMB: return kit::text::format("[SMB] %@", (*findServerArray)[i]->name());
        case ServerGroup::ProbedSMB: {
            const auto& entry = socketAutoFindSMB[SMBServerKey[i]];
            return kit::text::format("[SMB] %@", orElse(item(entry, 0), item(entry, 1)));
        }
        case ServerGroup::UPnP: return kit::text::format("[UPnP] %@", upnpServerArray[i]->friendlyName);
        case ServerGroup::WebDAV: {
            const auto& r = webdavServerArray[i];
            return kit::text::format("[WebDAV] %@", orElse(text(r["Alias"]), text(r["serverAddress"])));
        }
        case ServerGroup::SavedFTP: {
            const auto& entry = ftpServerDictionary[ftpServerTitles[i]];
            return kit::text::format("[FTP] %@", entry.size() == 6 ? item(entry, 5) : item(entry, 0));
        }
        case ServerGroup::BonjourFTP: return kit::text::format("[FTP] %@", (*findFTPServerArray)[i]->name());
        case ServerGroup::ProbedFTP: {
            const auto& entry = socketAutoFindFTP[FTPServerKey[i]];
            return kit::text::format("[FTP] %@", orElse(item(entry, 0), item(entry, 1)));
        }
        case ServerGroup::SavedSFTP: {
            const auto& title = sftpServerTitles[i];
            const auto& entry = sftpServerDictionary[title];
            return kit::text::format("[SFTP] %@", entry.size() == 5 ? item(entry, 4) : title);
        }
        case ServerGroup::SavedNFS:
            return kit::text::format("[NFS] %@", text((*nfsServerDictionary)[i]["serverAddress"]));
        case ServerGroup::BonjourNFS: return kit::text::format("[NFS] %@", (*findNFSServerArray)[i]->name());
        case ServerGroup::BonjourAFP: return kit::text::format("[AFP] %@", (*findAFPServerArray)[i]->name());
    }
    return " ";
}

void QuorivistaMovieTableViewController::applySchemeToCell(kit::TableViewCell& cell, bool) const {
    auto textColour = settings::colorSchemeTextColor(colorScheme());
    if (!textColour) return;
    cell.textLabel()->setTextColor(*textColour);
    cell.detailTextLabel()->setTextColor(*textColour);
}

std::shared_ptr<kit::TableViewCell> QuorivistaMovieTableViewController::cellForSharedServerWithIndexWithCell(
    kit::TableView&, kit::IndexPath indexPath, std::shared_ptr<kit::TableViewCell> cell) {
    auto row = serverRowAt(indexPath.row);
    if (!row) return cell;  // a row the lists no longer have stays blank until the next reload
    std::string title = serverRowText(*row);
    cell->textLabel()->setText(title);
    if (kit::text::characterCount(title) > 30) {
        cell->textLabel()->setNumberOfLines(2);
        cell->textLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    }
    cell->imageView()->setImage(nullptr);
    applySchemeToCell(*cell, false);
    return cell;
}

void QuorivistaMovieTableViewController::cellForSharedtableViewCommitEditingStyleForRowAtIndexPath(
    kit::TableView& tableView, kit::TableViewCellEditingStyle style, kit::IndexPath indexPath) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    auto row = serverRowAt(indexPath.row);
    if (!row) return;
    auto i = std::size_t(row->index);
    switch (row->group) {
        case ServerGroup::SavedSMB: {
            credentials::forgetRecordPassword(kInformationArray, (*smbServerArray)[i]);
            smbServerArray->erase(smbServerArray->begin() + long(i));
            credentials::writeRecords(kInformationArray, kit::Value(kit::Value::Array(*smbServerArray)));
            break;
        }
        case ServerGroup::WebDAV: {
            // The stored array keeps its order: the first record equal to the row's goes.
            auto record = webdavServerArray[i];
            webdavServerArray.erase(webdavServerArray.begin() + long(i));
            auto stored = credentials::readRecords(kWebDAVInformationArray);
            auto& arr = stored.arr();
            auto it = std::find(arr.begin(), arr.end(), record);
            if (it != arr.end()) arr.erase(it);
            credentials::forgetRecordPassword(kWebDAVInformationArray, record);
            credentials::writeRecords(kWebDAVInformationArray, stored);
            break;
        }
        case ServerGroup::SavedFTP: {
            auto title = ftpServerTitles[i];
            ftpServerTitles.erase(ftpServerTitles.begin() + long(i));
            ftpServerDictionary.erase(title);
            credentials::removeItem(kFtpServer, title);
            break;
        }
        case ServerGroup::SavedSFTP: {
            auto title = sftpServerTitles[i];
            sftpServerTitles.erase(sftpServerTitles.begin() + long(i));
            sftpServerDictionary.erase(title);
            credentials::removeItem(kSftpServer, title);
            break;
        }
        case ServerGroup::SavedNFS: {
            nfsServerDictionary->erase(nfsServerDictionary->begin() + long(i));
            defaults().setObject(kNFSinformationArray, kit::Value(kit::Value::Array(*nfsServerDictionary)));
            break;
        }
        default:
            return;  // found servers cannot be deleted here
    }
    defaults().synchronize();
    tableView.deleteRowsAtIndexPaths({indexPath}, kit::TableViewRowAnimation::Fade);
}

// ---------------------------------------------------------------------------------------------
// Opening a server.

std::string QuorivistaMovieTableViewController::encodeToPercentEscapeString(const std::string& s) {
    return kit::url::encodeToPercentEscapeString(s);
}

void QuorivistaMovieTableViewController::SharedServertableViewDidSelectRowAtIndexPath(kit::TableView&,
                                                                                     kit::IndexPath indexPath) {
    auto row = serverRowAt(indexPath.row);
    if (!row) return;
    auto i = std::size_t(row->index);
    const bool smb =
        row->group == ServerGroup::SavedSMB || row->group == ServerGroup::BonjourSMB || row->group == ServerGroup::ProbedSMB;
    if (smb && DownloadViewController::sharedInstanceExist() && DownloadViewController::sharedInstance()->isDownloading()) {
        openAlert = showAlert(kit::localized("Warning"),
                              kit::localized("Does not support cross directory download, when it's already downloading."),
                              nullptr, kit::localized("OK"));
        openAlert->show();
        return;
    }
    switch (row->group) {
        case ServerGroup::SavedSMB: {
            const auto& r = (*smbServerArray)[i];
            auto list = std::make_shared<ListSMBFileViewController>(0);
            auto user = encodeToPercentEscapeString(text(r["userName"]));
            auto pass = encodeToPercentEscapeString(text(r["passwd"]));
            auto server = text(r["serverAddress"]);
            list->setUserNameString(user);
            list->setPassWordString(pass);
            list->setWorkgroupString(r.contains("workgroup") ? std::optional(encodeToPercentEscapeString(text(r["workgroup"])))
                                                             : std::nullopt);
            list->setServerString(server);
            list->setCurrentDirString(kit::text::format("smb://%@:%@@%@", user, pass, server));
            pushScreen(list);
            break;
        }
        case ServerGroup::BonjourSMB: resolveService((*findServerArray)[i], false, false, false); break;
        case ServerGroup::BonjourFTP: resolveService((*findFTPServerArray)[i], false, true, false); break;
        case ServerGroup::BonjourNFS: resolveService((*findNFSServerArray)[i], true, false, false); break;
        case ServerGroup::BonjourAFP: resolveService((*findAFPServerArray)[i], false, false, true); break;
        case ServerGroup::ProbedSMB: {
            const std::string address = SMBServerKey[i];
            const auto& entry = socketAutoFindSMB[address];
            if (!item(entry, 1).empty() && !item(entry, 2).empty() && !item(entry, 3).empty()) {
                openSMBWithServerAddressUserNamePassWorldWorkgroup(item(entry, 1), item(entry, 2), item(entry, 3),
                                                                  item(entry, 4));
            } else {
                isSocketFTPorSMB = false;
                alertViewString = address;
                showLoginPrompt("socketAlert", row->index);
            }
            break;
        }
        case ServerGroup::UPnP: {
            auto list = std::make_shared<ListUPNPFileViewController>(0);
            list->setDeviceObject(upnpServerArray[i]);
            list->setObjectID("0");
            list->setMediaBrowser(RootViewController::sharedInstance()->mediaBrowser());
            list->setStartIndex(0);
            pushScreen(list);
            break;
        }
        case ServerGroup::WebDAV:
            pushScreen(ListWebDAVServerViewController::sharedInstance()->webDAVClientViewControllerWithServerDictionry(
                webdavServerArray[i]));
            break;
        case ServerGroup::SavedFTP: openSavedFTP(ftpServerTitles[i]); break;
        case ServerGroup::ProbedFTP: selectFTPSocketServer(row->index); break;
        case ServerGroup::SavedSFTP: openSavedSFTP(sftpServerTitles[i]); break;
        case ServerGroup::SavedNFS: {
            auto list = std::make_shared<ListNFSFileViewController>(0);
            auto address = text((*nfsServerDictionary)[i]["serverAddress"]);
            list->setServerString(address);
            list->setCurrentDirString(kit::text::format("nfs://%@", address));
            list->setIsServerClass(true);
            pushScreen(list);
            break;
        }
    }
}

void QuorivistaMovieTableViewController::showLoginPrompt(const std::string& tag, int intTag) {
    alertViewTag = tag;
    openAlert = showAlert(std::string(), std::nullopt, this, std::nullopt,
                          {kit::localized("As Guest"), kit::localized("Connect")});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::LoginAndPasswordInput);
    openAlert->setTag(intTag);
    UserName = openAlert->textFieldAtIndex(0);
    PassWord = openAlert->textFieldAtIndex(1);
    UserName->setTag(kUserNameTag);
    UserName->setPlaceholder(kit::localized("User Name"));
    UserName->setTextAlignment(kit::TextAlignment::Left);
    UserName->setReturnKeyType(kit::ReturnKeyType::Next);
    UserName->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
    UserName->setDelegate(this);
    PassWord->setTag(kPassWordTag);
    PassWord->setPlaceholder(kit::localized("Password"));
    PassWord->setTextAlignment(kit::TextAlignment::Left);
    PassWord->setSecureTextEntry(true);
    PassWord->setDelegate(this);
    openAlert->show();
}

bool QuorivistaMovieTableViewController::textFieldShouldReturn(kit::TextField& field) {
    if (field.tag() == kUserNameTag && PassWord) PassWord->becomeFirstResponder();
    return true;
}

void QuorivistaMovieTableViewController::resolveService(const std::shared_ptr<kit::net::NetService>& service, bool nfs,
                                                        bool ftp, bool afp) {
    isNFS = nfs;
    isFTP = ftp;
    isAFP = afp;
    if (currentResolve) stopCurrentResolve();
    currentResolve = service;
    currentResolve->setDelegate(kit::weak(this));
    currentResolve->resolveWithTimeout(0);
}

void QuorivistaMovieTableViewController::stopCurrentResolve() {
    if (!currentResolve) return;
    currentResolve->stop();
    currentResolve.reset();
}

void QuorivistaMovieTableViewController::netServiceDidNotResolve(kit::net::NetService&, const kit::Value&) {
    stopCurrentResolve();
}

void QuorivistaMovieTableViewController::netServiceDidResolveAddress(kit::net::NetService& service) {
    if (!currentResolve || currentResolve.get() != &service) return;
    auto keep = currentResolve;
    stopCurrentResolve();
    didResolveInstance(*keep);
}

void QuorivistaMovieTableViewController::didResolveInstance(kit::net::NetService& service) {
    if (!service.TXTRecordData()) return;
    reslovedHostName = service.hostName().value_or("");
    // A service without an IPv4 address cannot be opened: nothing happens, as for a failed
    // resolution.
    auto address = firstIPv4(service);
    if (!address) return;
    reslovedServerAddress = *address;

    std::string user, pass;
    std::optional<std::string> workgroup;
    bool haveFTPLogin = false;
    std::string ftpUser, ftpPass;
    if (isFTP) {
        const auto& entry = ftpAutoServerDictionary[reslovedServerAddress];
        if (entry.size() > 0 && !item(entry, 1).empty()) {
            haveFTPLogin = true;
            ftpUser = item(entry, 1);
            ftpPass = item(entry, 2);
        }
    }
    auto hostLogin = reslovedHostName.empty() ? kit::Value() : credentials::readHostLogin(reslovedHostName);
    if (!hostLogin.isNull() && !text(hostLogin["userName"]).empty()) {
        if (isFTP) {
            if (!haveFTPLogin) {
                showLoginPrompt("ftpLoginAlertView", 0);
                return;
            }
            user = ftpUser;
            pass = ftpPass;
        } else {
            user = text(hostLogin["userName"]);
            pass = text(hostLogin["passwd"]);
            if (hostLogin.contains("workgroup")) workgroup = text(hostLogin["workgroup"]);
        }
    } else if (isFTP && haveFTPLogin) {
        user = ftpUser;
        pass = ftpPass;
    } else if (!isNFS && !isAFP) {
        showLoginPrompt(isFTP ? "ftpLoginAlertView" : "smbLoginAlertView", 0);
        return;
    }

    if (isAFP) {
        auto afp = credentials::readItems(kAfpAutoServer, kAfpAutoPassword);
        const auto& entry = afp[reslovedServerAddress];
        if (!item(entry, 1).empty() && !item(entry, 2).empty()) {
            user = item(entry, 1);
            pass = item(entry, 2);
        } else {
            showLoginPrompt("afpLoginAlertView", 0);
            return;
        }
    }

    if (isNFS)
        openNFSWithServerAddress(reslovedServerAddress);
    else if (isFTP)
        openFTPwithIPAdressUsernamePassword(reslovedServerAddress, user, pass);
    else if (isAFP)
        openAFPwithIPAdressUsernamePassword(reslovedServerAddress, user, pass);
    else
        openSMBWithServerAddressUserNamePassWorldWorkgroup(reslovedServerAddress, user, pass, workgroup);
}

void QuorivistaMovieTableViewController::openSMBWithServerAddressUserNamePassWorldWorkgroup(
    const std::string& address, const std::string& userName, const std::string& password,
    const std::optional<std::string>& workgroup) {
    auto list = std::make_shared<ListSMBFileViewController>(0);
    auto user = encodeToPercentEscapeString(userName);
    auto pass = encodeToPercentEscapeString(password);
    list->setUserNameString(user);
    list->setPassWordString(pass);
    list->setWorkgroupString(workgroup);
    list->setServerString(address);
    list->setCurrentDirString(kit::text::format("smb://%@:%@@%@", user, pass, address));
    pushScreen(list);
}

void QuorivistaMovieTableViewController::openNFSWithServerAddress(const std::string& address) {
    auto list = std::make_shared<ListNFSFileViewController>(0);
    list->setServerString(address);
    list->setCurrentDirString(kit::text::format("nfs://%@", address));
    list->setIsServerClass(true);
    pushScreen(list);
}

void QuorivistaMovieTableViewController::openAFPwithIPAdressUsernamePassword(const std::string& address,
                                                                           const std::string& userName,
                                                                           const std::string& password) {
    auto list = std::make_shared<ListAFPFileViewController>(0);
    auto user = encodeToPercentEscapeString(userName);
    auto pass = encodeToPercentEscapeString(password);
    list->setUserNameString(user);
    list->setPassWordString(pass);
    list->setServerString(address);
    list->setVolumeName("");
    list->setPathString("");
    list->setCurrentDirString(kit::text::format("afp://%@:%@@%@", user, pass, address));
    pushScreen(list);
}

void QuorivistaMovieTableViewController::openFTPLocation(const std::string& address, const std::string& port,
                                                         const std::string& userName, const std::string& password,
                                                         const std::string& passiveMode,
                                                         const std::optional<std::string>& encoding) {
    pushScreen(ftpServerPathViewController::browserFor(address, port, userName, password, passiveMode, encoding));
}

void QuorivistaMovieTableViewController::openFTPwithIPAdressUsernamePassword(const std::string& address,
                                                                           const std::string& userName,
                                                                           const std::string& password) {
    const auto& entry = ftpAutoServerDictionary[address];
    if (entry.isArray())
        openFTPLocation(item(entry, 0), item(entry, 3), userName, password, "YES", item(entry, 4));
    else
        openFTPLocation(address, "", userName, password, "YES", std::nullopt);
}

void QuorivistaMovieTableViewController::openSavedFTP(const std::string& title) {
    const auto& entry = ftpServerDictionary[title];
    std::string encoding = (entry.size() == 5 || entry.size() == 6) ? item(entry, 4) : "UTF-8";
    openFTPLocation(item(entry, 0), item(entry, 3), item(entry, 1), item(entry, 2), item(entry, 0), encoding);
}

void QuorivistaMovieTableViewController::selectFTPSocketServer(int index) {
    if (index < 0 || index >= int(FTPServerKey.size())) return;
    const std::string address = FTPServerKey[std::size_t(index)];
    const auto& entry = socketAutoFindFTP[address];
    if (!item(entry, 1).empty() && !item(entry, 2).empty() && !item(entry, 3).empty()) {
        openFTPwithIPAdressUsernamePassword(item(entry, 1), item(entry, 2), item(entry, 3));
        return;
    }
    isSocketFTPorSMB = true;
    alertViewString = address;
    showLoginPrompt("socketAlert", index);
}

void QuorivistaMovieTableViewController::saveChangeForSocketPasswordWithTag(const std::string& userName,
                                                                           const std::string& password, int tag) {
    if (tag < 0 || tag >= int(SMBServerKey.size())) return;
    const std::string address = SMBServerKey[std::size_t(tag)];
    const auto& entry = socketAutoFindSMB[address];
    credentials::writeItem(settings::kSMBSocketServer, address,
                           kit::Value::array({item(entry, 0), address, userName, password, item(entry, 4)}),
                           kSMBSocketPassword);
    defaults().synchronize();
    updateSMBSocketServer();
}

void QuorivistaMovieTableViewController::openSavedSFTP(const std::string& title) {
    const auto& entry = sftpServerDictionary[title];
    const std::string address = item(entry, 0), userName = item(entry, 1), password = item(entry, 2);
    auto list = std::make_shared<sftpListViewController>();
    list->setTitle(kit::localized("SFTP Server"));
    auto session = std::make_shared<SSHWrapper>();
    session->setDownloadDelegate(downloadDelegate);

    auto slash = address.find('/');
    std::string host = address.substr(0, slash);
    std::string pathPart = slash == std::string::npos ? "" : address.substr(slash);
    std::string port = item(entry, 3);
    auto user = encodeToPercentEscapeString(userName), pass = encodeToPercentEscapeString(password);
    if (!port.empty()) {
        list->setRootSftpURL(kit::text::format("sftp://%@:%@@%@:%@", user, pass, host, port));
    } else {
        port = "22";
        list->setRootSftpURL(kit::text::format("sftp://%@:%@@%@", user, pass, host));
    }
    if (session->connectToHostPortUserPassword(host, port, userName, password) != 0) {
        openAlert = showAlert(kit::localized("Warning"), kit::localized("connecting error"), nullptr, kit::localized("OK"));
        openAlert->show();
        return;
    }
    std::string real = session->getRealPath("./");
    std::string start;
    if (pathPart.empty())
        start = real == "/" ? real : real + "/";
    else if (real == "/")
        start = kit::text::format("/%@/", pathPart);
    else
        start = kit::text::format("%@/%@/", real, pathPart);
    list->setSshWrapper(session);
    list->setSftpPath(start);
    list->setFirstView(true);
    list->setHostName(address);
    list->setUserName(userName);
    list->setPassWord(password);
    list->setPortNumber(port);
    list->setDownloadDelegate(downloadDelegate);
    pushScreen(list);
}

// ---------------------------------------------------------------------------------------------
// Local rows.

void QuorivistaMovieTableViewController::reloadMedia() {
    const bool hideEmptyInbox = systemAtLeast("7.0") && settings::isOff(settings::kITunesSharingSwitch);
    allLocalFilePath = library::listMedia(
        DocumentDirectory::currentDocumentDirectory(), library::isHomeMediaFile,
        [hideEmptyInbox](const std::string& name, const std::string& path) {
            if (name == "_Configure_") return true;
            return hideEmptyInbox && name == "Inbox" && kit::FileManager::contentsOfDirectory(path).empty();
        });
    if (!isViewLoaded()) return;
    // The local section changes as a whole, the server section keeps its rows: reloading the
    // table keeps both counts consistent whatever the sorting is now.
    tableView()->reloadData();
}

std::shared_ptr<kit::TableViewCell> QuorivistaMovieTableViewController::cellForLocalFilesWithIndexWithCell(
    kit::TableView&, kit::IndexPath indexPath, std::shared_ptr<kit::TableViewCell> cell) {
    if (indexPath.row < 0 || indexPath.row >= int(allLocalFilePath.size())) return cell;
    const std::string& path = allLocalFilePath[std::size_t(indexPath.row)];
    std::string title = kit::text::lastPathComponent(path);
    cell->textLabel()->setText(title);
    // A long title takes two lines, cut with an ellipsis; a reused cell goes back to one line.
    std::size_t limit = kit::isPad() ? 30 : 20;
    cell->textLabel()->setNumberOfLines(kit::text::characterCount(title) > limit ? 2 : 1);
    cell->textLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    bool isFolder = false;
    kit::FileManager::fileExists(path, &isFolder);
    std::vector<std::string> pictures;
    if (isFolder) {
        pictures = {path + "/folder.png", path + "/folder.jpg"};
    } else {
        auto dot = path.rfind('.');
        std::string base = dot == std::string::npos ? path : path.substr(0, dot);
        pictures = {base + ".png", base + ".jpg"};
    }
    auto picture = std::find_if(pictures.begin(), pictures.end(), [](auto& p) { return kit::FileManager::fileExists(p); });
    if (picture != pictures.end()) {
        // A picture of its own, loaded from its file (none when it cannot be read); the detail
        // line stays as it is.
        cell->imageView()->setImage(kit::Image::imageWithContentsOfFile(*picture));
    } else {
        cell->imageView()->setImage(kit::Image::imageNamed(library::rowImageName(title, isFolder)));
        cell->detailTextLabel()->setText(library::isQuickTimeSupport(title) ? kit::localized("Supported by iPod Plug-in")
                                                                             : std::string());
    }
    applySchemeToCell(*cell, false);
    return cell;
}

void QuorivistaMovieTableViewController::deleteFolderContentsSettings(const std::string& folder) {
    for (auto& name : kit::FileManager::contentsOfDirectory(folder)) library::removeLegacyPosition(name);
}

void QuorivistaMovieTableViewController::cellForLocalFiletableViewCommitEditingStyleForRowAtIndexPath(
    kit::TableView& tableView, kit::TableViewCellEditingStyle style, kit::IndexPath indexPath) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    if (indexPath.row < 0 || indexPath.row >= int(allLocalFilePath.size())) return;
    const std::string path = allLocalFilePath[std::size_t(indexPath.row)];
    bool isFolder = false;
    kit::FileManager::fileExists(path, &isFolder);
    if (isFolder) {
        if (library::refuseDeletingProtectedFolderBelow(path)) return;
        auto key = DocumentDirectory::passwordPathOfRealPath(path);
        auto stored = key ? PasswordStore::lookup(*key) : std::nullopt;
        if (stored) {
            savedPassword = stored;
            deletePath = path;
            checkDeletePassword();
            return;
        }
        deleteFolderContentsSettings(path);
    } else {
        library::removeLegacyPosition(kit::text::lastPathComponent(path));
    }
    kit::FileManager::removeItem(path);
    allLocalFilePath.erase(allLocalFilePath.begin() + indexPath.row);
    tableView.deleteRowsAtIndexPaths({indexPath}, kit::TableViewRowAnimation::Fade);
}

void QuorivistaMovieTableViewController::checkDeletePassword() { showPasswordPrompt("checkDeletePassword"); }

bool QuorivistaMovieTableViewController::isQuickTimeConfig() const { return settings::isOn(settings::kQuickTimeSwitch); }

void QuorivistaMovieTableViewController::isBackgroundAudioSupport() {
    auto& session = kit::AudioSession::sharedInstance();
    session.setCategoryError(kit::AudioSessionCategoryPlayback, nullptr);
    session.setActiveError(settings::isOn(settings::kBackgroundAudio), nullptr);
}

void QuorivistaMovieTableViewController::LocalFiletableViewDidSelectRowAtIndexPath(kit::TableView&,
                                                                                 kit::IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(allLocalFilePath.size())) return;
    const std::string path = allLocalFilePath[std::size_t(indexPath.row)];
    if (path.empty()) return;
    auto url = kit::URL::fileURL(path);
    const bool quickTime = library::isQuickTimeSupport(path);
    auto avPlayer = defaults().stringForKey(settings::kAVPlayer);
    // The type tests come before the folder test: a folder or a vanished file can match them.
    if (quickTime && isQuickTimeConfig()) {
        if (library::refuseUnplayable(path)) return;
        isBackgroundAudioSupport();
        playMovieAtURL(url);
        return;
    }
    if (quickTime && (!avPlayer || *avPlayer == "YES")) {
        if (library::refuseUnplayable(path)) return;
        isBackgroundAudioSupport();
        openSecondPlayer(path);
        return;
    }
    if (library::isHLSPlaylist(path)) {
        if (library::refuseUnplayable(path)) return;
        openSecondPlayer(path);
        return;
    }
    bool isFolder = false;
    if (kit::FileManager::fileExists(path, &isFolder) && isFolder) {
        openFolder(path);
        return;
    }
    pushScreen(library::makeEnginePlayer(this, path));
}

void QuorivistaMovieTableViewController::openSecondPlayer(const std::string& path) {
    mainViewController.reset();  // a new second player for every tap
    library::handToSecondPlayer(mainViewController, this, path);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
    pushScreen(mainViewController);
}

void QuorivistaMovieTableViewController::openFolder(const std::string& path) {
    auto key = DocumentDirectory::passwordPathOfRealPath(path);
    auto store = PasswordStore::read();
    passwordDictionary = store ? *store : kit::Value();
    auto stored = key ? PasswordStore::lookup(store, *key) : std::nullopt;
    if (!stored) {
        auto list = std::make_shared<QuorivistaSubDirViewController>();
        list->setDirPath(path);
        pushScreen(list);
        return;
    }
    savedPassword = stored;
    currentPath = path;
    checkPassword();
}

void QuorivistaMovieTableViewController::checkPassword() { showPasswordPrompt("checkPassword"); }

void QuorivistaMovieTableViewController::playMovieAtURL(const kit::URL& url) {
    if (moviePlayer) moviePlayer->stop();
    moviePlayer = kit::MoviePlayerController::initWithContentURL(url);
    moviePlayer->setAllowsAirPlay(true);
    moviePlayer->setScalingMode(settings::isOn(settings::kIPodFullscreenSwitch) ? kit::MovieScalingMode::AspectFill
                                                                                  : kit::MovieScalingMode::AspectFit);
    moviePlayer->setFullscreenAnimated(true, true);
    auto weakSelf = kit::weak(this);
    kit::NotificationCenter::defaultCenter().addObserver(
        this, std::string(kit::MoviePlayerPlaybackDidFinishNotification), moviePlayer.get(),
        [weakSelf](const kit::Notification& n) {
            if (auto self = weakSelf.lock()) self->myMovieFinishedCallback(n);
        });
    moviePlayerView = library::attachMovieView(*moviePlayer, *view());
    moviePlayer->setFullscreenAnimated(true, false);
    moviePlayer->setRepeatMode(defaults().stringForKey(settings::kLoopIndex) == "One" ? kit::MovieRepeatMode::One
                                                                                      : kit::MovieRepeatMode::None);
    kit::Application::sharedApplication().setIdleTimerDisabled(true);
    moviePlayer->play();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void QuorivistaMovieTableViewController::myMovieFinishedCallback(const kit::Notification& notification) {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    kit::NotificationCenter::defaultCenter().removeObserver(this, kit::MoviePlayerPlaybackDidFinishNotification,
                                                            notification.object);
    if (moviePlayerView) moviePlayerView->removeFromSuperview();
    moviePlayerView.reset();
    if (moviePlayer && moviePlayer.get() == notification.object) {
        const std::string path = moviePlayer->contentURL().pathDecoded();
        moviePlayer->stop();
        moviePlayer.reset();
        library::reportMovieFailure(notification, path);
    }
}
