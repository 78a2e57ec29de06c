#include "app/remote/ShareBrowserViewController.h"

#include "app/player/QuorivistaMovieViewController.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/LocalLibrary.h"
#include "app/smb/ShareListing.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

namespace {

using kit::localized;
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
std::string text(const kit::Value& v) { return v.toText().value_or(""); }

}  // namespace

ShareBrowserViewController::ShareBrowserViewController(std::string sortKeyName, std::string cellIdentifier)
    : ToolbarTableViewController(kit::TableViewStyle::Plain),
      sortKeyName(std::move(sortKeyName)),
      cellIdentifier(std::move(cellIdentifier)) {}

ShareBrowserViewController::~ShareBrowserViewController() {
    gone->store(true);
    if (walk) walk->cancel();
    // The listing ends within the adapter's time-outs; its result then finds no screen.
    if (listing.joinable()) listing.join();
    if (moviePlayer) moviePlayer->stop();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

long long ShareBrowserViewController::sortKey() const {
    auto v = defaults().objectForKey(sortKeyName);
    if (v.isNull()) {
        defaults().setObject(sortKeyName, kit::Value(std::int64_t{0}));
        return 0;
    }
    return v.toInteger();
}

void ShareBrowserViewController::setTitleUnlessSet(std::initializer_list<std::string_view> openers,
                                                   const std::string& otherwise) {
    if (!title().empty()) return;
    std::string below;
    if (auto* nav = navigationController()) {
        const auto& stack = nav->viewControllers();
        for (std::size_t i = 0; i < stack.size(); ++i)
            if (stack[i].get() == this) below = i > 0 ? stack[i - 1]->className() : std::string();
        // Not pushed yet: the screen below is the stack's top.
        if (below.empty() && !stack.empty() && stack.back().get() != this) below = stack.back()->className();
    }
    bool fromList = false;
    for (auto opener : openers) fromList = fromList || below == opener;
    setTitle(fromList ? localized("Share Folders") : otherwise);
}

// ---------------------------------------------------------------------------------------------
// Listing.

void ShareBrowserViewController::startListing(std::shared_ptr<kit::net::RemoteFileSystem> fs, std::string path,
                                              std::string failure) {
    done = false;
    failed = false;
    if (listing.joinable()) listing.join();
    auto weak = kit::weak(static_cast<kit::ViewController*>(this));
    auto goneFlag = gone;
    listing = std::thread([fs, path, failure, weak, goneFlag] {
        kit::net::RemoteError error;
        std::vector<kit::net::RemoteEntry> entries;
        if (fs) entries = fs->list(path, error);
        else error = kit::net::RemoteError::of(kit::net::RemoteError::Kind::Failed, failure);
        if (goneFlag->load()) return;
        kit::dispatchMain([weak, entries = std::move(entries), error]() mutable {
            if (auto self = std::dynamic_pointer_cast<ShareBrowserViewController>(weak.lock()))
                self->listed(std::move(entries), std::move(error));
        });
    });
}

void ShareBrowserViewController::listed(std::vector<kit::net::RemoteEntry> entries, kit::net::RemoteError error) {
    if (listing.joinable()) listing.join();
    dirDataSourceArray.clear();
    fileDataSourceArray.clear();
    addEntries(entries);
    defaultList = dirDataSourceArray;
    defaultList.insert(defaultList.end(), fileDataSourceArray.begin(), fileDataSourceArray.end());
    rows = defaultList;
    done = true;
    showWaiting(false);
    sortFileBySortType(static_cast<std::int32_t>(sortKey()));
    if (error) {
        // A level that cannot be opened is an error, never an empty folder.
        failed = true;
        warn(error.kind == kit::net::RemoteError::Kind::AccessDenied ? "Wrong user name or password" : "connecting error");
    }
}

void ShareBrowserViewController::sortFileBySortType(std::int32_t sortType) {
    if (sortType >= 0 && sortType <= 5) {
        share::sortRecords(dirDataSourceArray, sortType);
        share::sortRecords(fileDataSourceArray, sortType);
        if (!playList) rebuildRows();
    } else if (!playList) {
        rows = defaultList;
        if (isViewLoaded()) tableView()->reloadData();
    }
}

void ShareBrowserViewController::rebuildRows() {
    rows = dirDataSourceArray;
    rows.insert(rows.end(), fileDataSourceArray.begin(), fileDataSourceArray.end());
    if (isViewLoaded()) tableView()->reloadData();
}

std::optional<kit::Value> ShareBrowserViewController::recordAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
    return rows[static_cast<std::size_t>(row)];
}

void ShareBrowserViewController::showWaiting(bool shown) {
    auto* window = view() ? view()->window() : nullptr;
    if (shown && !waiting && window) {
        waiting = kit::ProgressHUD::showHUDAddedTo(window, true);
    } else if (!shown && waiting) {
        waiting->hide(true);
        waiting.reset();
    }
}

void ShareBrowserViewController::warn(const std::string& message) {
    alertViewString.clear();
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized(message), nullptr, localized("OK"));
    openAlert->show();
}

void ShareBrowserViewController::showActionAlert(const std::optional<std::string>& title, std::string kind,
                                                 const std::vector<std::string>& buttons, int row) {
    alertViewString = std::move(kind);
    std::vector<std::string> titles;
    for (const auto& b : buttons) titles.push_back(localized(b));
    openAlert = std::make_shared<kit::AlertView>(title, std::nullopt, this, localized("Cancel"), titles);
    openAlert->setTag(row);
    openAlert->show();
}

void ShareBrowserViewController::postToast(const std::string& message) {
    kit::Timer::scheduled(0.5, false, [message](kit::Timer&) { kit::Toast::showText(localized(message)); });
}

// ---------------------------------------------------------------------------------------------
// Appearing, toolbar, popover.

void ShareBrowserViewController::viewWillAppear(bool animated) {
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    ToolbarTableViewController::viewWillAppear(animated);
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    tableView()->reloadData();
}

void ShareBrowserViewController::viewDidAppear(bool animated) {
    ToolbarTableViewController::viewDidAppear(animated);
    if (!done) showWaiting(true);
}

void ShareBrowserViewController::viewWillDisappear(bool animated) {
    dismissPopover();
    showWaiting(false);
    ToolbarTableViewController::viewWillDisappear(animated);
}

void ShareBrowserViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double d) {
    dismissPopover();
    ToolbarTableViewController::willRotateToInterfaceOrientationDuration(o, d);
}

void ShareBrowserViewController::setEditing(bool editing, bool animated) {
    ToolbarTableViewController::setEditing(editing, animated);
    if (!editing && isViewLoaded())
        for (auto ip : tableView()->indexPathsForSelectedRows()) tableView()->deselectRowAtIndexPath(ip, animated);
}

void ShareBrowserViewController::toggleSortPopover(kit::BarButtonItem* sortButton) {
    if (!buttonToolBar) return;
    popoverController = FileSortViewController::toggle(popoverController, *this, this, sortKeyName, sortButton,
                                                       *buttonToolBar, this);
}

void ShareBrowserViewController::dismissPopover() {
    if (!popoverController) return;
    popoverController->dismissPopoverAnimated(false);
    popoverController->setDelegate(nullptr);
    popoverController.reset();
}

void ShareBrowserViewController::popoverControllerDidDismissPopover(kit::PopoverController&) { popoverController.reset(); }

void ShareBrowserViewController::popToServerList(std::string_view listClass) {
    auto* nav = navigationController();
    if (!nav) return;
    for (auto& vc : nav->viewControllers())
        if (vc->className() == listClass) {
            nav->popToViewController(vc.get(), true);
            return;
        }
    nav->popToRootViewControllerAnimated(true);
}

// ---------------------------------------------------------------------------------------------
// Rows.

int ShareBrowserViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return static_cast<int>(rows.size()); }

std::shared_ptr<kit::TableViewCell> ShareBrowserViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                               kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, cellIdentifier);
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
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

void ShareBrowserViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (queueRuns()) {
        warn("Does not support this function, when it's already downloading.");
        table.deselectRowAtIndexPath(ip, false);
        return;
    }
    showFolderAlert(ip.row);
}

kit::TableViewCellEditingStyle ShareBrowserViewController::tableViewEditingStyleForRowAtIndexPath(kit::TableView&,
                                                                                                  kit::IndexPath ip) {
    auto record = recordAt(ip.row);
    // Only files take part in the selection for "Add".
    return record && !share::isFolderRecord(*record) ? kit::TableViewCellEditingStyle::Delete
                                                     : kit::TableViewCellEditingStyle::None;
}

bool ShareBrowserViewController::tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath ip) {
    // Only for the selection of files in editing mode; rows are not swiped away.
    auto record = recordAt(ip.row);
    return isEditing() && record && !share::isFolderRecord(*record);
}

// ---------------------------------------------------------------------------------------------
// Playing.

void ShareBrowserViewController::openMovieView(const std::string& url, bool playlist,
                                               const std::optional<std::string>& playlistText) {
    auto* nav = navigationController();
    if (!nav) return;
    auto screen = std::make_shared<QuorivistaMovieViewController>();
    if (playlist) {
        screen->setUrl(kit::URL::fileURL(url));
    } else if (auto u = kit::URL::parse(url)) {
        screen->setUrl(*u);
    }
    screen->setFilePath(std::nullopt);
    if (playlist && playlistText) {
        screen->setFilePath(url);
        // The player falls back on the text when the file cannot be read.
        screen->setM3uDataString(*playlistText);
    }
    screen->setIsBrowserFile(true);
    player = screen;
    nav->pushViewController(screen, true);
}

void ShareBrowserViewController::playMovieAtURL(const kit::URL& url, kit::MovieScalingMode scaling) {
    endMoviePlayer();
    moviePlayer = kit::MoviePlayerController::initWithContentURL(url);
    moviePlayer->setAllowsAirPlay(true);
    moviePlayer->setScalingMode(scaling);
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

void ShareBrowserViewController::endMoviePlayer() {
    if (!moviePlayer) return;
    kit::NotificationCenter::defaultCenter().removeObserver(this, kit::MoviePlayerDidExitFullscreenNotification,
                                                            moviePlayer.get());
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, true);
    if (moviePlayerView) moviePlayerView->removeFromSuperview();
    moviePlayerView.reset();
    moviePlayer->stop();
    moviePlayer.reset();
}
