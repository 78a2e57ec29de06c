#include "app/smb/ListSMBFileViewController.h"

#include <algorithm>

#include "app/player/QuorivistaMovieViewController.h"
#include "app/remote/LocalNames.h"
#include "app/remote/PlayAllPlaylist.h"
#include "app/servers/StreamRelay.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/LocalLibrary.h"
#include "app/smb/DownloadViewController.h"
#include "app/smb/ListServerViewController.h"
#include "app/smb/SMBAsyncFileResponse.h"
#include "app/smb/ShareListing.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/net/SMBRemoteFiles.h"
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
#include "kit/ui/TextField.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

namespace {

using kit::localized;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// "SambaSortFileKey", written as 0 when missing.
long long sortKey() {
    auto v = defaults().objectForKey(settings::kSambaSortFileKey);
    if (v.isNull()) {
        defaults().setObject(settings::kSambaSortFileKey, kit::Value(std::int64_t{0}));
        return 0;
    }
    return v.toInteger();
}

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

void postToast(const std::string& message) {
    // Toasts come 0.5 s after the action.
    kit::Timer::scheduled(0.5, false, [message](kit::Timer&) { kit::Toast::showText(localized(message)); });
}

bool downloadQueueRuns() {
    return DownloadViewController::sharedInstanceExist() && DownloadViewController::sharedInstance()->isDownloading();
}

}  // namespace

ListSMBFileViewController::ListSMBFileViewController(int) : kit::TableViewController(kit::TableViewStyle::Plain) {}

ListSMBFileViewController::~ListSMBFileViewController() {
    gone->store(true);
    if (walk) walk->cancel();
    // The listing ends within the adapter's time-out; its result then finds no screen.
    if (listing.joinable()) listing.join();
    if (moviePlayer) moviePlayer->stop();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string ListSMBFileViewController::pathOfURL(const std::string& url) {
    auto location = kit::net::SMBLocation::parse(url);
    return location ? location->path : "/";
}

std::shared_ptr<kit::net::SMBRemoteFiles> ListSMBFileViewController::files() {
    if (adapter) return adapter;
    auto location = kit::net::SMBLocation::parse(currentDir);
    if (!location) return nullptr;
    // The login comes unescaped from the level's URL; the workgroup as the browser was given it.
    std::string wg = workgroup ? kit::url::percentUnescape(*workgroup).value_or(*workgroup) : std::string();
    adapter = SMBAsyncFileResponse::filesFor(location->host, location->port, location->user, location->password, wg);
    return adapter;
}

// ---------------------------------------------------------------------------------------------
// Listing.

void ListSMBFileViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    tableView()->setAllowsSelectionDuringEditing(true);
    tableView()->setAllowsMultipleSelectionDuringEditing(true);
    navigationItem()->setRightBarButtonItem(editButtonItem());
    if (title().empty()) {
        // A server's first level is "Share Folders" when opened from a server list.
        auto* nav = navigationController();
        std::string below;
        if (nav) {
            const auto& stack = nav->viewControllers();
            for (std::size_t i = 0; i < stack.size(); ++i)
                if (stack[i].get() == this) below = i > 0 ? stack[i - 1]->className() : std::string();
            if (below.empty() && !stack.empty() && stack.back().get() != this) below = stack.back()->className();
        }
        bool fromList = below == "ListServerViewController" || below == "QuorivistaMovieTableViewController" ||
                        below == "ListToshibaClientViewController";
        setTitle(fromList ? localized("Share Folders")
                          : kit::url::percentUnescape(kit::net::remote::lastComponent(currentDir)).value_or(""));
    }
    buildToolbar();
    startListing();
}

void ListSMBFileViewController::startListing() {
    done = false;
    failed = false;
    auto fs = files();
    auto path = pathOfURL(currentDir);
    std::weak_ptr<kit::ViewController> weak = kit::weak(static_cast<kit::ViewController*>(this));
    auto goneFlag = gone;
    listing = std::thread([fs, path, weak, goneFlag] {
        kit::net::RemoteError error;
        std::vector<kit::net::RemoteEntry> entries;
        if (fs) entries = fs->list(path, error);
        else error = kit::net::RemoteError::of(kit::net::RemoteError::Kind::Failed, "not an SMB address");
        if (goneFlag->load()) return;
        kit::dispatchMain([weak, entries = std::move(entries), error]() mutable {
            if (auto self = std::dynamic_pointer_cast<ListSMBFileViewController>(weak.lock()))
                self->listed(std::move(entries), std::move(error));
        });
    });
}

void ListSMBFileViewController::listed(std::vector<kit::net::RemoteEntry> entries, kit::net::RemoteError error) {
    if (listing.joinable()) listing.join();
    dirDataSourceArray.clear();
    fileDataSourceArray.clear();
    bool playableOnly = settings::isOn(settings::kPlayableFilesPopAlertViewValue);
    for (const auto& e : entries) {
        if (share::isFileToHide(e.name)) continue;
        auto record = share::fileRecord(e, currentDir, true);
        if (e.type == kit::net::RemoteEntry::Type::File) {
            if (!playableOnly || share::isPowerPlayerSupport(e.name)) fileDataSourceArray.push_back(std::move(record));
        } else {
            dirDataSourceArray.push_back(std::move(record));
        }
    }
    defaultList = dirDataSourceArray;
    defaultList.insert(defaultList.end(), fileDataSourceArray.begin(), fileDataSourceArray.end());
    rows = defaultList;
    done = true;
    showWaiting(false);
    sortFileBySortType(static_cast<std::int32_t>(sortKey()));
    if (error) {
        // A level that cannot be opened is an error, never an empty folder.
        failed = true;
        warn(error.kind == kit::net::RemoteError::Kind::AccessDenied ? "Wrong user name or password"
                                                                     : "connecting error");
    }
}

void ListSMBFileViewController::sortFileBySortType(std::int32_t sortType) {
    if (sortType >= 0 && sortType <= 5) {
        share::sortRecords(dirDataSourceArray, sortType);
        share::sortRecords(fileDataSourceArray, sortType);
        if (!playList) rebuildRows();
    } else if (!playList) {
        rows = defaultList;
        if (isViewLoaded()) tableView()->reloadData();
    }
}

void ListSMBFileViewController::rebuildRows() {
    rows = dirDataSourceArray;
    rows.insert(rows.end(), fileDataSourceArray.begin(), fileDataSourceArray.end());
    if (isViewLoaded()) tableView()->reloadData();
}

void ListSMBFileViewController::showWaiting(bool shown) {
    auto* window = view() ? view()->window() : nullptr;
    if (shown && !waiting && window) {
        waiting = kit::ProgressHUD::showHUDAddedTo(window, true);
    } else if (!shown && waiting) {
        waiting->hide(true);
        waiting.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Appearing, toolbar.

void ListSMBFileViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    tableView()->reloadData();
    if (auto* nav = navigationController()) nav->view()->addSubview(buttonToolBar);
    placeToolbar();
}

void ListSMBFileViewController::viewDidAppear(bool animated) {
    kit::TableViewController::viewDidAppear(animated);
    if (!done) showWaiting(true);
}

void ListSMBFileViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (popoverController) {
        popoverController->dismissPopoverAnimated(false);
        popoverController.reset();
    }
    showWaiting(false);
    if (buttonToolBar) buttonToolBar->removeFromSuperview();
}

void ListSMBFileViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double d) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, d);
    if (popoverController) popoverController->dismissPopoverAnimated(false);
    if (buttonToolBar) buttonToolBar->setHidden(true);
}

void ListSMBFileViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    placeToolbar();
    if (buttonToolBar) buttonToolBar->setHidden(false);
}

void ListSMBFileViewController::buildToolbar() {
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    using B = kit::BarButtonItem;
    sortFilesButton = B::withTitle(localized("Sort"), kit::BarButtonItemStyle::Bordered, this, &ListSMBFileViewController::sortOrAdd);
    playAllButton = B::withTitle(localized("Play All"), kit::BarButtonItemStyle::Bordered, this, &ListSMBFileViewController::playAll);
    playAllButton->setEnabled(false);
    shareServersButton = B::withTitle(localized("Share Servers"), kit::BarButtonItemStyle::Bordered, this,
                                      &ListSMBFileViewController::gotoShareServers);
    downloadingButton = B::withTitle(localized("Downloads"), kit::BarButtonItemStyle::Bordered, this,
                                     &ListSMBFileViewController::showDownloads);
    bool pad = kit::Device::currentDevice().userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad;
    auto space = [pad] {
        if (!pad) return B::flexibleSpace();
        return B::fixedSpace(60);
    };
    // The buttons take the width of their titles (fixed widths cut this build's wider text).
    buttonToolBar->setItems({sortFilesButton, space(), playAllButton, space(), shareServersButton, space(), downloadingButton});
}

void ListSMBFileViewController::placeToolbar() {
    if (!buttonToolBar || !isViewLoaded()) return;
    auto* nav = navigationController();
    library::placeToolbar(*buttonToolBar, nav ? *nav->view() : *view(), *tableView(), interfaceOrientation());
}

void ListSMBFileViewController::sortOrAdd() {
    if (isEditing() && !tableView()->indexPathsForSelectedRows().empty()) {
        addSelected();
        return;
    }
    if (isEditing()) return;
    popoverController = FileSortViewController::toggle(popoverController, *this, this,
                                                       std::string(settings::kSambaSortFileKey),
                                                       sortFilesButton.get(), *buttonToolBar, this);
}

void ListSMBFileViewController::popoverControllerDidDismissPopover(kit::PopoverController&) { popoverController.reset(); }

void ListSMBFileViewController::gotoShareServers() {
    auto* nav = navigationController();
    if (!nav) return;
    for (auto& vc : nav->viewControllers())
        if (vc->className() == "ListServerViewController") {
            nav->popToViewController(vc.get(), true);
            return;
        }
    nav->popToRootViewControllerAnimated(true);
}

void ListSMBFileViewController::showDownloads() {
    if (auto* nav = navigationController()) nav->pushViewController(DownloadViewController::shared(), true);
}

void ListSMBFileViewController::setEditing(bool editing, bool animated) {
    kit::TableViewController::setEditing(editing, animated);
    sortFilesButton->setTitle(localized(editing ? "Add" : "Sort"));
}

// ---------------------------------------------------------------------------------------------
// Rows.

int ListSMBFileViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return static_cast<int>(rows.size()); }

std::optional<kit::Value> ListSMBFileViewController::recordAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    return rows[static_cast<std::size_t>(row)];
}

std::shared_ptr<kit::TableViewCell> ListSMBFileViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                              kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("SambaShareCell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, "SambaShareCell");
    auto record = recordAt(ip.row);
    if (!record) return cell;
    auto name = text((*record)["fileNameString"]);
    cell->textLabel()->setText(name);
    if (share::isFolderRecord(*record)) {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
        cell->imageView()->setImage(kit::Image::imageNamed("folder.png"));
        cell->detailTextLabel()->setText("");
    } else {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::None);
        cell->imageView()->setImage(kit::Image::imageNamed(share::imageNameFor(name)));
        cell->detailTextLabel()->setText(
            kit::text::format("%@ %@", text((*record)["modifyTime"]), text((*record)["fileSizeString"])));
        if (share::isPlayAllMedia(name)) isPlayAll = true;
        if (isPlayAll) playAllButton->setEnabled(true);
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

kit::TableViewCellEditingStyle ListSMBFileViewController::tableViewEditingStyleForRowAtIndexPath(kit::TableView&,
                                                                                                 kit::IndexPath ip) {
    auto record = recordAt(ip.row);
    // Only files take part in the selection for "Add".
    return record && !share::isFolderRecord(*record) ? kit::TableViewCellEditingStyle::Delete
                                                     : kit::TableViewCellEditingStyle::None;
}

bool ListSMBFileViewController::tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath ip) {
    // Only for the selection of files in editing mode; rows are not swiped away.
    auto record = recordAt(ip.row);
    return isEditing() && record && !share::isFolderRecord(*record);
}

void ListSMBFileViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    auto record = recordAt(ip.row);
    if (!record) return;
    if (share::isFolderRecord(*record)) {
        table.deselectRowAtIndexPath(ip, false);
        openFolder(*record);
        return;
    }
    if (isEditing()) {
        sortFilesButton->setTitle(localized("Add"));
        return;
    }
    sortFilesButton->setTitle(localized("Sort"));
    if (queueRuns() || !settings::isOn(settings::kSMBPopAlertViewValue)) {
        table.deselectRowAtIndexPath(ip, true);
        showFileAlert(ip.row);
    } else {
        table.deselectRowAtIndexPath(ip, true);
        play(*record);
    }
}

void ListSMBFileViewController::tableViewDidDeselectRowAtIndexPath(kit::TableView& table, kit::IndexPath) {
    if (isEditing()) sortFilesButton->setTitle(localized(table.indexPathsForSelectedRows().empty() ? "Sort" : "Add"));
}

void ListSMBFileViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (queueRuns()) {
        warn("Does not support this function, when it's already downloading.");
        table.deselectRowAtIndexPath(ip, false);
        return;
    }
    showFolderAlert(ip.row);
}

bool ListSMBFileViewController::queueRuns() const { return downloadQueueRuns(); }

void ListSMBFileViewController::warn(const std::string& message) {
    alertViewString.clear();
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized(message), nullptr, localized("OK"));
    openAlert->show();
}

void ListSMBFileViewController::openFolder(const kit::Value& record) {
    if (queueRuns()) {
        warn("Does not support cross directory download, when it's already downloading.");
        return;
    }
    auto next = std::make_shared<ListSMBFileViewController>(0);
    next->setUserNameString(userName);
    next->setPassWordString(passWord);
    next->setWorkgroupString(workgroup);
    next->setServerString(server);
    next->setCurrentDirString(text(record["filePathString"]));
    next->setTitle(text(record["fileNameString"]));
    if (auto* nav = navigationController()) nav->pushViewController(next, true);
}

// ---------------------------------------------------------------------------------------------
// Alerts.

void ListSMBFileViewController::showFileAlert(int row) {
    auto record = recordAt(row);
    if (!record) return;
    auto name = text((*record)["fileNameString"]);
    bool deleting = settings::isOn(settings::kSMBDeleteEnabled);
    bool platform = share::isQuickTimeSupport(name);
    std::vector<std::string> buttons;
    if (queueRuns()) {
        alertViewString = "downloadorplay";
        buttons = {"Download"};
    } else if (deleting && platform) {
        alertViewString = "downloadorplayallordelete";
        buttons = {"Download", "Play", "Play by iPod Plugin", "Delete", "Rename"};
    } else if (deleting) {
        alertViewString = "downloadorplayordelete";
        buttons = {"Download", "Play", "Delete", "Rename"};
    } else if (platform) {
        alertViewString = "downloadorplayall";
        buttons = {"Download", "Play", "Play by iPod Plugin", "Rename"};
    } else {
        alertViewString = "downloadorplayorrename";
        buttons = {"Download", "Play", "Rename", "Copy URL"};
    }
    std::vector<std::string> titles;
    for (auto& b : buttons) titles.push_back(localized(b));
    openAlert = std::make_shared<kit::AlertView>(std::nullopt, std::nullopt, this, localized("Cancel"), titles);
    openAlert->setTag(row);
    openAlert->show();
}

void ListSMBFileViewController::showFolderAlert(int row) {
    bool deleting = settings::isOn(settings::kSMBDeleteEnabled);
    std::vector<std::string> buttons;
    if (deleting) {
        alertViewString = "playallordownloadallordelete";
        buttons = {"Play all URLs in this directory", "Delete", "Rename", "Download"};
    } else {
        alertViewString = "playallordownloadall";
        buttons = {"Play all URLs in this directory", "Rename", "Download"};
    }
    std::vector<std::string> titles;
    for (auto& b : buttons) titles.push_back(localized(b));
    openAlert = std::make_shared<kit::AlertView>(std::nullopt, std::nullopt, this, localized("Cancel"), titles);
    openAlert->setTag(row);
    openAlert->show();
}

void ListSMBFileViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    auto kind = alertViewString;
    alertViewString.clear();
    if (index == alert.cancelButtonIndex() && kind != "") return;
    auto record = recordAt(alert.tag());
    std::string button = index >= 0 && index < alert.numberOfButtons() ? alert.buttonTitleAtIndex(index) : "";
    if (kind == "delete") {
        if (index == 1) deleteEntry();
        return;
    }
    if (kind == "setNewName") {
        if (index == 1) {
            auto field = alert.textFieldAtIndex(0);
            rename(field ? field->text() : std::string());
        }
        return;
    }
    if (!record) return;
    bool folder = share::isFolderRecord(*record);
    if (button == localized("Download")) {
        if (folder) collect(text((*record)["filePathString"]), false, "", false);
        else downloadOne(*record);
    } else if (button == localized("Play")) {
        play(*record);
    } else if (button == localized("Play by iPod Plugin")) {
        playThroughPlatformPlayer(*record);
    } else if (button == localized("Delete")) {
        askDelete(alert.tag(), folder);
    } else if (button == localized("Rename")) {
        askRename(alert.tag(), folder);
    } else if (button == localized("Copy URL")) {
        copyURL(*record);
    } else if (button == localized("Play all URLs in this directory")) {
        collect(text((*record)["filePathString"]), true, text((*record)["fileNameString"]), false);
    }
}

// ---------------------------------------------------------------------------------------------
// Playing.

void ListSMBFileViewController::play(const kit::Value& record) {
    SMBAsyncFileResponse::registerWithRelay();
    // The relay reads the file with the browser's login; its URL names the file without it.
    auto url = StreamRelay::shared().urlForPlayer("smb", text(record["filePathString"]));
    if (!url) {
        warn(StreamRelay::kUnavailable);
        return;
    }
    openMovieView(*url, false);
}

void ListSMBFileViewController::openMovieView(const std::string& url, bool playlist) {
    auto* nav = navigationController();
    if (!nav) return;
    auto screen = std::make_shared<QuorivistaMovieViewController>();
    if (playlist) {
        screen->setUrl(kit::URL::fileURL(url));
    } else if (auto u = kit::URL::parse(url)) {
        screen->setUrl(*u);
    }
    screen->setFilePath(std::nullopt);
    screen->setIsBrowserFile(true);
    player = screen;
    nav->pushViewController(screen, true);
}

void ListSMBFileViewController::playThroughPlatformPlayer(const kit::Value& record) {
    SMBAsyncFileResponse::registerWithRelay();
    auto address = StreamRelay::shared().urlForPlayer("smb", text(record["filePathString"]));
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
        this, std::string(kit::MoviePlayerDidExitFullscreenNotification), moviePlayer.get(), [weakSelf](const kit::Notification&) {
            if (auto self = weakSelf.lock()) self->endMoviePlayer();
        });
    moviePlayer->play();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void ListSMBFileViewController::endMoviePlayer() {
    if (!moviePlayer) return;
    kit::NotificationCenter::defaultCenter().removeObserver(this, kit::MoviePlayerDidExitFullscreenNotification,
                                                            moviePlayer.get());
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, true);
    if (moviePlayerView) moviePlayerView->removeFromSuperview();
    moviePlayerView.reset();
    moviePlayer->stop();
    moviePlayer.reset();
}

void ListSMBFileViewController::copyURL(const kit::Value& record) {
    kit::Pasteboard::generalPasteboard().setString(share::withoutLogin(text(record["filePathString"])));
}

// ---------------------------------------------------------------------------------------------
// Downloads.

void ListSMBFileViewController::downloadOne(const kit::Value& record) {
    auto queue = DownloadViewController::shared();
    auto entry = kit::Value::dictionary(
        {{"filePathString", record["filePathString"]}, {"fileNameString", record["fileNameString"]}});
    queue->restoreLists();
    if (queue->isEntryPending(entry)) {
        postToast("Already in Downloading List");
        return;
    }
    queue->addDownladFile(entry);
    queue->startDownload();
    postToast("Added to Downloading List");
}

void ListSMBFileViewController::addSelected() {
    auto selected = tableView()->indexPathsForSelectedRows();
    if (selected.empty()) return;
    auto queue = DownloadViewController::shared();
    queue->restoreLists();
    for (auto ip : selected) {
        auto record = recordAt(ip.row);
        if (!record || share::isFolderRecord(*record)) continue;
        auto entry = kit::Value::dictionary(
            {{"filePathString", (*record)["filePathString"]}, {"fileNameString", (*record)["fileNameString"]}});
        if (!queue->isEntryPending(entry)) queue->addDownladFile(entry);
    }
    queue->startDownload();
    if (auto* nav = navigationController()) nav->pushViewController(queue, true);
    setEditing(false, true);
}

// ---------------------------------------------------------------------------------------------
// Play all and download all: the tree below a folder, walked off the main loop.

void ListSMBFileViewController::playAll() {
    auto name = kit::url::percentUnescape(kit::net::remote::lastComponent(currentDir), kit::url::Encoding::UTF8, true)
                    .value_or(kit::net::remote::lastComponent(currentDir));
    collect(currentDir, true, name, true);
}

void ListSMBFileViewController::collect(const std::string& folderURL, bool forPlaylist, const std::string& playlistName,
                                        bool fromToolbar) {
    auto fs = files();
    if (!fs || walk) return;
    playList = true;
    if (fromToolbar) playAllButton->setEnabled(false);
    remote::WalkOptions options;
    auto sort = sortKey();
    if (sort < 0 || sort > 5) sort = 0;  // "Default" sorts by name here
    options.order = [sort](const kit::net::RemoteEntry& a, const kit::net::RemoteEntry& b) {
        return share::entryLess(a, b, sort);
    };
    options.enterFolder = [](const kit::net::RemoteEntry& e) { return !share::isFileToHide(e.name); };
    options.takeFile = [forPlaylist](const kit::net::RemoteEntry& e) {
        return !share::isFileToHide(e.name) && (!forPlaylist || share::isPlayAllMedia(e.name));
    };
    auto root = pathOfURL(folderURL);
    auto prefix = folderURL;
    showWaiting(true);
    auto weakSelf = kit::weak(this);
    walk = remote::CollectingWalk::start(
        fs, root, options, [weakSelf, forPlaylist, playlistName, fromToolbar, root, prefix](remote::WalkResult result) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->walk.reset();
            self->showWaiting(false);
            self->playList = false;
            if (fromToolbar) self->playAllButton->setEnabled(true);
            // Each file's URL: the folder's URL and the escaped names below it.
            auto urlOf = [&](const remote::WalkItem& item) {
                std::string url = prefix;
                auto rel = item.path.substr(std::min(root.size(), item.path.size()));
                std::size_t start = 0;
                while (start < rel.size()) {
                    auto slash = rel.find('/', start);
                    if (slash == std::string::npos) slash = rel.size();
                    if (slash > start) url += "/" + kit::url::escapeURLComponent(rel.substr(start, slash - start));
                    start = slash + 1;
                }
                return url;
            };
            if (forPlaylist) {
                SMBAsyncFileResponse::registerWithRelay();
                remote::PlayAllPlaylist list;
                for (const auto& item : result.files)
                    if (auto relayURL = StreamRelay::shared().urlForPlayer("smb", urlOf(item)))
                        list.add(item.entry.name, *relayURL);
                if (list.empty()) {
                    self->warn("There is no media files for playing online in this directory");
                    return;
                }
                auto path = list.write("SMB", playlistName);
                if (!path) return;
                self->playlistPath = *path;
                self->openMovieView(*path, true);
            } else {
                kit::Value entries = kit::Value::array();
                for (const auto& item : result.files) {
                    auto record = share::fileRecord(item.entry, "", false);
                    record["filePathString"] = kit::Value(urlOf(item));
                    entries.push_back(record);
                }
                auto queue = DownloadViewController::shared();
                // A folder's files are added to what is pending, not put in its place.
                queue->addDownloadFiles(entries);
                queue->startDownload();
                if (entries.size() > 0) postToast("Added to Downloading List");
                else self->warn("There is no media files for downloading in this directory");
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Rename and delete.

void ListSMBFileViewController::askRename(int row, bool folder) {
    auto record = recordAt(row);
    if (!record) return;
    smbfilePathString = text((*record)["filePathString"]);
    tag = row;
    isDir = folder;
    alertViewString = "setNewName";
    openAlert = std::make_shared<kit::AlertView>(localized("Enter New Name"), std::nullopt, this, localized("Cancel"),
                                                 std::vector<std::string>{localized("OK")});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::PlainTextInput);
    openAlert->setTag(row);
    openAlert->show();
}

void ListSMBFileViewController::askDelete(int row, bool folder) {
    auto record = recordAt(row);
    if (!record) return;
    smbfilePathString = text((*record)["filePathString"]);
    tag = row;
    isDir = folder;
    alertViewString = "delete";
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized("Are you sure you want to delete?"), this,
                                                 localized("Cancel"), std::vector<std::string>{localized("OK")});
    openAlert->setTag(row);
    openAlert->show();
}

void ListSMBFileViewController::rename(const std::string& newName) {
    if (newName.find_first_of(":/*<>") != std::string::npos || newName.empty() || newName == "." || newName == "..") {
        alertViewString.clear();
        openAlert = std::make_shared<kit::AlertView>(localized("Failed"), localized("Wrong Name"), nullptr, localized("OK"));
        openAlert->show();
        return;
    }
    auto parentEnd = smbfilePathString.rfind('/');
    if (parentEnd == std::string::npos || parentEnd < 6) return;
    auto parent = smbfilePathString.substr(0, parentEnd);
    auto lastPiece = smbfilePathString.substr(parentEnd + 1);
    std::string newURL, shownName;
    if (isDir) {
        newURL = parent + "/" + kit::url::escapeURLComponent(newName);
        shownName = newName;
    } else {
        auto dot = lastPiece.rfind('.');
        auto extension = dot == std::string::npos ? lastPiece : lastPiece.substr(dot + 1);
        newURL = parent + "/" + kit::url::escapeURLComponent(newName) + "." + extension;
        shownName = newName + "." + kit::url::percentUnescape(extension).value_or(extension);
    }
    auto fs = files();
    kit::net::RemoteError error;
    if (!fs || !fs->rename(pathOfURL(smbfilePathString), pathOfURL(newURL), error)) return;
    auto matches = [&](const kit::Value& r) { return text(r["filePathString"]) == smbfilePathString; };
    if (isDir) {
        dirDataSourceArray.erase(std::remove_if(dirDataSourceArray.begin(), dirDataSourceArray.end(), matches),
                                 dirDataSourceArray.end());
        dirDataSourceArray.push_back(kit::Value::dictionary(
            {{"fileNameString", shownName}, {"filePathString", newURL}, {"showIndicator", "YES"}}));
    } else {
        auto old = std::find_if(fileDataSourceArray.begin(), fileDataSourceArray.end(), matches);
        kit::Value record = old != fileDataSourceArray.end() ? *old : kit::Value::dictionary();
        record["fileNameString"] = kit::Value(shownName);
        record["filePathString"] = kit::Value(newURL);
        fileDataSourceArray.erase(std::remove_if(fileDataSourceArray.begin(), fileDataSourceArray.end(), matches),
                                  fileDataSourceArray.end());
        fileDataSourceArray.push_back(record);
    }
    // The listing order follows the rename too.
    for (auto& r : defaultList)
        if (matches(r)) {
            r["fileNameString"] = kit::Value(shownName);
            r["filePathString"] = kit::Value(newURL);
        }
    rebuildRows();
}

void ListSMBFileViewController::deleteEntry() {
    auto fs = files();
    if (!fs) return;
    auto path = pathOfURL(smbfilePathString);
    kit::net::RemoteError error;
    bool removed = false;
    if (!isDir) {
        removed = fs->remove(path, false, error);
    } else {
        removed = fs->remove(path, true, error);
        if (!removed) {
            // Empty it, depth first (hidden files too), and ask again.
            std::function<void(const std::string&, int)> empty = [&](const std::string& folder, int depth) {
                if (depth > 64) return;
                kit::net::RemoteError e;
                auto entries = fs->list(folder, e);
                for (const auto& entry : entries)
                    if (entry.type != kit::net::RemoteEntry::Type::File) {
                        auto sub = kit::net::remote::joinPath(folder, entry.rawName);
                        if (!fs->remove(sub, true, e)) {
                            empty(sub, depth + 1);
                            fs->remove(sub, true, e);
                        }
                    }
                for (const auto& entry : entries)
                    if (entry.type == kit::net::RemoteEntry::Type::File)
                        fs->remove(kit::net::remote::joinPath(folder, entry.rawName), false, e);
            };
            empty(path, 0);
            error = {};
            removed = fs->remove(path, true, error);
        }
    }
    if (!removed) return;
    auto matches = [&](const kit::Value& r) { return text(r["filePathString"]) == smbfilePathString; };
    for (auto* list : {&dirDataSourceArray, &fileDataSourceArray, &defaultList})
        list->erase(std::remove_if(list->begin(), list->end(), matches), list->end());
    rebuildRows();
}
