#include "app/webdav/WebDAVClientViewController.h"

#include <algorithm>
#include <initializer_list>

#include "app/player/QuorivistaMovieViewController.h"
#include "app/remote/PlayAllPlaylist.h"
#include "app/servers/StreamRelay.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/LocalLibrary.h"
#include "app/web/DownloadTableViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Device.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

namespace {

using kit::localized;
using kit::net::RemoteEntry;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// "WebDAVSortFileKey", written as 0 when missing.
long long sortKey() {
    auto v = defaults().objectForKey(settings::kWebDAVSortFileKey);
    if (v.isNull()) {
        defaults().setObject(settings::kWebDAVSortFileKey, kit::Value(std::int64_t{0}));
        return 0;
    }
    return v.toInteger();
}

bool hasExtension(std::string_view name, std::initializer_list<std::string_view> extensions) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    auto ext = kit::text::lowercaseASCII(name.substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

void postToast(const std::string& message) {
    kit::Timer::scheduled(0.5, false, [message](kit::Timer&) { kit::Toast::showText(localized(message)); });
}

std::string unescapedOrSame(const std::string& s) { return kit::url::percentUnescape(s).value_or(s); }

}  // namespace

// -------------------------------------------------------------------------------------------------
// Names.

bool WebDAVClientViewController::isPowerPlayerSupport(std::string_view name) {
    return hasExtension(name, {"3ga",  "3gp",  "aac",  "ac3", "amr", "ape",   "asf",   "avi", "flac", "flv",
                               "m4v",  "m4r",  "m4a",  "mka", "mkv", "mod",   "moov",  "mov", "mp1",  "mp2",
                               "mp3",  "mp4",  "mpa",  "mpe", "mpeg", "mpeg1", "mpeg2", "mpeg4", "mpg", "ogg",
                               "rm",   "rmvb", "rvm",  "ts",  "vob", "wm",    "wma",   "wav", "wmv",  "wtv"});
}

bool WebDAVClientViewController::isDownloadMedia(std::string_view name) {
    return hasExtension(name, {"3ga",  "3gp",  "aac",  "ac3", "amr", "ape",   "asf",   "asx",   "avi", "cue",
                               "flac", "flv",  "m4v",  "m4r", "m4a", "mka",   "mkv",   "mod",   "moov", "mov",
                               "mp1",  "mp2",  "mp3",  "mp4", "mpa", "mpe",   "mpeg",  "mpeg1", "mpeg2", "mpeg4",
                               "mpg",  "ogg",  "ram",  "rm",  "rmvb", "ts",   "vob",   "wm",    "wma", "wav",
                               "wmv",  "wtv"});
}

bool WebDAVClientViewController::isQuickTimeSupport(std::string_view name) {
    return hasExtension(name, {"mp4", "mov", "m4v", "m4r", "m4a", "mp3", "aac"});
}

bool WebDAVClientViewController::isFileToHide(std::string_view name) {
    if (name.empty()) return true;
    return name.front() == '$' || name.back() == '$' || kit::text::hasPrefix(name, "System Volume Information");
}

std::string WebDAVClientViewController::imageNameFor(std::string_view name) {
    struct Kind {
        const char* ext;
        const char* image;
    };
    for (auto k : {Kind{"avi", "avi.png"}, Kind{"mkv", "mkv.png"}, Kind{"rm", "rm.png"}, Kind{"rmvb", "rmvb.png"},
                   Kind{"mov", "mov.png"}, Kind{"mp4", "mp4.png"}, Kind{"mp3", "mp3.png"}, Kind{"wma", "wma.png"}})
        if (hasExtension(name, {k.ext})) return k.image;
    return "file.png";
}

bool WebDAVClientViewController::entryLess(const RemoteEntry& a, const RemoteEntry& b, long long sortType) {
    auto dateOf = [](const RemoteEntry& e) { return e.date.value_or(std::chrono::system_clock::time_point{}); };
    switch (sortType) {
        case 1: return kit::text::compareLocalizedCaseInsensitive(a.name, b.name) > 0;
        case 2: return dateOf(a) < dateOf(b);
        case 3: return dateOf(a) > dateOf(b);
        case 4: return a.size.value_or(0) < b.size.value_or(0);
        case 5: return a.size.value_or(0) > b.size.value_or(0);
        default: return kit::text::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    }
}

// -------------------------------------------------------------------------------------------------
// Opening and listing.

WebDAVClientViewController::WebDAVClientViewController(int) : kit::TableViewController(kit::TableViewStyle::Plain) {}

WebDAVClientViewController::~WebDAVClientViewController() {
    if (req) req->cancel();
    if (walk) walk->cancel();
    if (moviePlayer) moviePlayer->stop();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

void WebDAVClientViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    if (!session) {
        // The root screen: the session's URL and login come from the root URL text.
        auto url = kit::URL::parse(rootURL);
        std::string root = url ? url->withoutCredentials() : rootURL;
        std::optional<DAVSession::Login> login;
        // The form stores an untouched field as a blank: blanks on both sides are no login.
        auto blank = [](const std::optional<std::string>& s) {
            return !s || s->find_first_not_of(' ') == std::string::npos;
        };
        if (!blank(userName) || !blank(passWord)) login = DAVSession::Login{userName.value_or(""), passWord.value_or("")};
        session = std::make_shared<DAVSession>(root, login);
        setListPath("/");
        sharedName = url ? url->lastPathComponent() : std::string();
        if (sharedName.empty() || sharedName == "/") sharedName = url ? url->host() : std::string();
        currentDir = kit::url::encodeToPercentEscapeString(sharedName);
    }
    if (title().empty()) setTitle("/");
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        localized("Quorivista"), kit::BarButtonItemStyle::Bordered, this, &WebDAVClientViewController::popToRoot));
    buildToolbar();
}

void WebDAVClientViewController::listPath(const std::string& path) {
    dirDataSourceArray.clear();
    fileDataSourceArray.clear();
    if (!walk) rows.clear();
    done = false;
    if (req) req->cancel();
    auto weakSelf = kit::weak(this);
    req = session->list(path, [weakSelf](std::vector<RemoteEntry> entries, kit::net::RemoteError error) {
        if (auto self = weakSelf.lock()) self->listed(std::move(entries), std::move(error));
    });
}

void WebDAVClientViewController::listed(std::vector<RemoteEntry> entries, kit::net::RemoteError) {
    // A listing that fails shows an empty folder; the next appearance lists again.
    req.reset();
    bool playableOnly = settings::isOn(settings::kPlayableFilesPopAlertViewValue);
    for (auto& e : entries) {
        if (e.name.empty() || e.name == "/") continue;
        if (e.isFolder()) {
            if (!isFileToHide(e.name)) dirDataSourceArray.push_back(std::move(e));
        } else if (e.name.front() != '.' && (!playableOnly || isPowerPlayerSupport(e.name))) {
            fileDataSourceArray.push_back(std::move(e));
        }
    }
    notifyDone();
}

void WebDAVClientViewController::notifyDone() {
    defaultList = dirDataSourceArray;
    defaultList.insert(defaultList.end(), fileDataSourceArray.begin(), fileDataSourceArray.end());
    rows = defaultList;
    done = true;
    sortFileBySortType(static_cast<std::int32_t>(sortKey()));
}

void WebDAVClientViewController::sortFileBySortType(std::int32_t sortType) {
    if (sortType >= 0 && sortType <= 5) {
        auto less = [sortType](const RemoteEntry& a, const RemoteEntry& b) { return entryLess(a, b, sortType); };
        std::stable_sort(dirDataSourceArray.begin(), dirDataSourceArray.end(), less);
        std::stable_sort(fileDataSourceArray.begin(), fileDataSourceArray.end(), less);
        rebuildRows();
    } else {
        // "Default" (and any other stored type): the server's order.
        rows = defaultList;
        if (isViewLoaded()) tableView()->reloadData();
    }
}

void WebDAVClientViewController::rebuildRows() {
    rows = dirDataSourceArray;
    rows.insert(rows.end(), fileDataSourceArray.begin(), fileDataSourceArray.end());
    if (isViewLoaded()) tableView()->reloadData();
}

// -------------------------------------------------------------------------------------------------
// Appearing, toolbar.

void WebDAVClientViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    listPath(listPathString);
    tableView()->reloadData();
    if (auto* nav = navigationController()) nav->view()->addSubview(buttonToolBar);
    placeToolbar();
}

void WebDAVClientViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (popoverController) {
        popoverController->dismissPopoverAnimated(false);
        popoverController.reset();
    }
    if (buttonToolBar) buttonToolBar->removeFromSuperview();
}

void WebDAVClientViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double d) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, d);
    if (popoverController) {
        popoverController->dismissPopoverAnimated(false);
        popoverController.reset();
    }
    if (buttonToolBar) buttonToolBar->setHidden(true);
}

void WebDAVClientViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    placeToolbar();
    if (buttonToolBar) buttonToolBar->setHidden(false);
}

void WebDAVClientViewController::buildToolbar() {
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    using B = kit::BarButtonItem;
    sortButton = B::withTitle(localized("Sort"), kit::BarButtonItemStyle::Bordered, this, &WebDAVClientViewController::showPopover);
    playAllButton = B::withTitle(localized("Play All"), kit::BarButtonItemStyle::Bordered, this, &WebDAVClientViewController::playAll);
    playAllButton->setEnabled(isPlayAll);
    serversButton = B::withTitle(localized("WebDAV Servers"), kit::BarButtonItemStyle::Bordered, this,
                                 &WebDAVClientViewController::gotoServerList);
    downloadingButton = B::withTitle(localized("Downloads"), kit::BarButtonItemStyle::Bordered, this,
                                     &WebDAVClientViewController::downloadingButtonPressed);
    bool pad = kit::Device::currentDevice().userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad;
    auto space = [pad] { return pad ? B::fixedSpace(60) : B::flexibleSpace(); };
    // The buttons take the width of their titles, so no translation is cut.
    buttonToolBar->setItems({sortButton, space(), playAllButton, space(), serversButton, space(), downloadingButton});
}

void WebDAVClientViewController::placeToolbar() {
    if (!buttonToolBar || !isViewLoaded()) return;
    auto* nav = navigationController();
    library::placeToolbar(*buttonToolBar, nav ? *nav->view() : *view(), *tableView(), interfaceOrientation());
}

void WebDAVClientViewController::showPopover() {
    popoverController = FileSortViewController::toggle(popoverController, *this, this, std::string(settings::kWebDAVSortFileKey),
                                                       sortButton.get(), *buttonToolBar, this);
}

void WebDAVClientViewController::popoverControllerDidDismissPopover(kit::PopoverController&) { popoverController.reset(); }

void WebDAVClientViewController::gotoServerList() {
    auto* nav = navigationController();
    if (!nav) return;
    for (auto& vc : nav->viewControllers())
        if (vc->className() == "ListWebDAVServerViewController") {
            nav->popToViewController(vc.get(), true);
            return;
        }
    nav->popToRootViewControllerAnimated(true);
}

void WebDAVClientViewController::popToRoot() {
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void WebDAVClientViewController::downloadingButtonPressed() {
    if (auto* nav = navigationController()) nav->pushViewController(DownloadTableViewController::sharedInstance(), true);
}

// -------------------------------------------------------------------------------------------------
// Rows.

int WebDAVClientViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return static_cast<int>(rows.size()); }

const RemoteEntry* WebDAVClientViewController::entryAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
    return &rows[static_cast<std::size_t>(row)];
}

std::string WebDAVClientViewController::pathOf(const RemoteEntry& entry) const {
    return currentPathString + entry.rawName + (entry.isFolder() ? "/" : "");
}

std::string WebDAVClientViewController::fileURLOf(const RemoteEntry& entry) const { return session->fileURL(pathOf(entry)); }

std::shared_ptr<kit::TableViewCell> WebDAVClientViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                               kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("ListWebDAVFile");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "ListWebDAVFile");
    const auto* entry = entryAt(ip.row);
    if (!entry) return cell;
    cell->textLabel()->setText(entry->name);
    if (entry->isFolder()) {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
        cell->imageView()->setImage(kit::Image::imageNamed("folder.png"));
    } else {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::None);
        cell->imageView()->setImage(kit::Image::imageNamed(imageNameFor(entry->name)));
        if (isPowerPlayerSupport(entry->name)) isPlayAll = true;
        if (isPlayAll && playAllButton) playAllButton->setEnabled(true);
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

void WebDAVClientViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    table.deselectRowAtIndexPath(ip, true);
    const auto* entry = entryAt(ip.row);
    if (!entry) return;
    if (entry->isFolder()) {
        openFolder(*entry);
        return;
    }
    if (settings::isOn(settings::kWebDAVPopAlertViewValue)) {
        play(*entry);
        return;
    }
    std::vector<std::string> buttons;
    if (isQuickTimeSupport(entry->name)) {
        alertViewString = "playByiPodOrDownloadOrCopy";
        buttons = {"Play", "Play by iPod Plugin", "Download", "Copy URL"};
    } else {
        alertViewString = "playOrDownloadOrCopy";
        buttons = {"Play", "Download", "Copy URL"};
    }
    for (auto& b : buttons) b = localized(b);
    openAlert = std::make_shared<kit::AlertView>(std::nullopt, std::nullopt, this, localized("Cancel"), buttons);
    openAlert->setTag(ip.row);
    openAlert->show();
}

void WebDAVClientViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) {
    const auto* entry = entryAt(ip.row);
    if (!entry || !entry->isFolder()) return;
    alertViewString = "playallordownloadall";
    openAlert = std::make_shared<kit::AlertView>(
        entry->name, std::nullopt, this, localized("Cancel"),
        std::vector<std::string>{localized("Play all URLs in this directory"), localized("Download")});
    openAlert->setTag(ip.row);
    openAlert->show();
}

void WebDAVClientViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    auto kind = alertViewString;
    alertViewString.clear();
    if (kind.empty() || index == alert.cancelButtonIndex()) return;
    const auto* found = entryAt(alert.tag());
    if (!found) return;
    auto entry = *found;
    auto button = alert.buttonTitleAtIndex(index);
    if (kind == "playallordownloadall") {
        auto path = pathOf(entry);
        if (button == localized("Play all URLs in this directory")) collect(path, true, entry.name);
        else if (button == localized("Download")) collect(path, false, entry.name);
        return;
    }
    if (button == localized("Play")) play(entry);
    else if (button == localized("Play by iPod Plugin")) playMovieAtURL(entry);
    else if (button == localized("Download")) download(entry);
    else if (button == localized("Copy URL")) copyURL(entry);
}

void WebDAVClientViewController::openFolder(const RemoteEntry& entry) {
    auto next = std::make_shared<WebDAVClientViewController>(0);
    next->setSession(session);
    next->setRootURLString(rootURL);
    next->setSharedName(sharedName);
    next->setCurrentDir(entry.rawName);
    next->setTitle(entry.name);
    next->setListPath(pathOf(entry));
    if (auto* nav = navigationController()) nav->pushViewController(next, true);
}

void WebDAVClientViewController::warn(const std::string& message) {
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized(message), nullptr, localized("OK"));
    openAlert->show();
}

// -------------------------------------------------------------------------------------------------
// Playing, downloading, copying.

void WebDAVClientViewController::play(const RemoteEntry& entry) {
    auto url = session->playURL(pathOf(entry));
    if (!url) {
        warn(StreamRelay::kUnavailable);
        return;
    }
    openMovieView(*url, false);
}

void WebDAVClientViewController::openMovieView(const std::string& urlOrPlaylist, bool playlist) {
    auto* nav = navigationController();
    if (!nav) return;
    auto screen = std::make_shared<QuorivistaMovieViewController>();
    if (playlist) {
        screen->setUrl(kit::URL::fileURL(urlOrPlaylist));
        screen->setFilePath(urlOrPlaylist);
    } else {
        screen->setUrl(kit::URL::parse(urlOrPlaylist));
        screen->setFilePath(std::nullopt);
    }
    screen->setIsBrowserFile(true);
    player = screen;
    nav->pushViewController(screen, true);
}

void WebDAVClientViewController::playMovieAtURL(const RemoteEntry& entry) {
    auto address = session->playURL(pathOf(entry));
    auto url = address ? kit::URL::parse(*address) : std::nullopt;
    if (!url) {
        warn(StreamRelay::kUnavailable);
        return;
    }
    endMoviePlayer();
    moviePlayer = kit::MoviePlayerController::initWithContentURL(*url);
    moviePlayer->setAllowsAirPlay(true);
    moviePlayer->setScalingMode(settings::isOn(settings::kIPodFullscreenSwitch) ? kit::MovieScalingMode::AspectFill
                                                                                  : kit::MovieScalingMode::AspectFit);
    moviePlayer->setRepeatMode(defaults().stringForKey(settings::kLoopIndex) == "One" ? kit::MovieRepeatMode::One
                                                                                      : kit::MovieRepeatMode::None);
    moviePlayerView = library::attachMovieView(*moviePlayer, *view());
    moviePlayer->setFullscreenAnimated(true, true);
    auto weakSelf = kit::weak(this);
    kit::NotificationCenter::defaultCenter().addObserver(
        this, std::string(kit::MoviePlayerDidExitFullscreenNotification), moviePlayer.get(),
        [weakSelf](const kit::Notification&) {
            if (auto self = weakSelf.lock()) self->endMoviePlayer();
        });
    moviePlayer->play();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void WebDAVClientViewController::endMoviePlayer() {
    if (!moviePlayer) return;
    kit::NotificationCenter::defaultCenter().removeObserver(this, kit::MoviePlayerDidExitFullscreenNotification,
                                                            moviePlayer.get());
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, true);
    if (moviePlayerView) moviePlayerView->removeFromSuperview();
    moviePlayerView.reset();
    moviePlayer->stop();
    moviePlayer.reset();
}

void WebDAVClientViewController::download(const RemoteEntry& entry) {
    auto login = session->login();
    std::optional<DownloadTableViewController::Login> forManager;
    if (login) forManager = DownloadTableViewController::Login{login->user, login->password};
    DownloadTableViewController::queueDownload(fileURLOf(entry), entry.name, forManager, false);
}

void WebDAVClientViewController::copyURL(const RemoteEntry& entry) {
    kit::Pasteboard::generalPasteboard().setString(fileURLOf(entry));
}

// -------------------------------------------------------------------------------------------------
// Play all and folder download: the tree below a folder, collected off the main loop.

void WebDAVClientViewController::playAll() {
    auto name = unescapedOrSame(kit::net::remote::lastComponent(currentPathString));
    if (name.empty() || name == "/") name = sharedName;
    collect(currentPathString, true, name);
}

void WebDAVClientViewController::collect(const std::string& folderPath, bool forPlaylist, const std::string& playlistName) {
    if (walk) return;
    remote::WalkOptions options;
    if (forPlaylist) {
        auto sort = sortKey();
        if (sort < 0 || sort > 5) sort = 0;  // "Default" plays by name
        options.order = [sort](const RemoteEntry& a, const RemoteEntry& b) { return entryLess(a, b, sort); };
    }
    options.enterFolder = [](const RemoteEntry& e) { return !isFileToHide(e.name) && e.name != "/"; };
    options.takeFile = [forPlaylist](const RemoteEntry& e) {
        if (e.name.empty() || e.name.front() == '.') return false;
        return forPlaylist ? isPowerPlayerSupport(e.name) : isDownloadMedia(e.name);
    };
    if (playAllButton) playAllButton->setEnabled(false);
    showWaiting(true);
    auto weakSelf = kit::weak(this);
    walk = remote::CollectingWalk::start(
        session->newFiles(), folderPath, options, [weakSelf, forPlaylist, playlistName](remote::WalkResult result) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->walk.reset();
            self->showWaiting(false);
            if (self->playAllButton) self->playAllButton->setEnabled(self->isPlayAll);
            if (forPlaylist) {
                remote::PlayAllPlaylist list;
                for (const auto& item : result.files)
                    if (auto url = self->session->playURL(item.path)) list.add(item.entry.name, *url);
                if (list.empty()) {
                    self->warn("There is no media files for playing online in this directory");
                    return;
                }
                auto path = list.write("WebDAV", playlistName);
                if (!path) return;
                self->playlistPath = *path;
                self->openMovieView(*path, true);
                return;
            }
            auto login = self->session->login();
            std::optional<DownloadTableViewController::Login> forManager;
            if (login) forManager = DownloadTableViewController::Login{login->user, login->password};
            for (const auto& item : result.files)
                DownloadTableViewController::queueDownload(self->session->fileURL(item.path), item.entry.name, forManager,
                                                           true);
            if (result.files.empty()) self->warn("There is no media files for downloading in this directory");
            else postToast("Added to Downloading List");
        });
}

void WebDAVClientViewController::showWaiting(bool shown) {
    auto* window = isViewLoaded() ? view()->window() : nullptr;
    if (shown && !waiting && window) {
        waiting = kit::ProgressHUD::showHUDAddedTo(window, true);
    } else if (!shown && waiting) {
        waiting->hide(true);
        waiting.reset();
    }
}
