#include "app/afp/ListAFPFileViewController.h"

#include <algorithm>

#include "app/afp/AFPAsyncFileResponse.h"
#include "app/afp/DownAFPFileViewController.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/remote/PlayAllPlaylist.h"
#include "app/servers/StreamRelay.h"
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
#include "lib/afp/AFPRemoteFiles.h"
#include "lib/afp/Names.h"

namespace {

using kit::localized;
using kit::net::RemoteEntry;
using kit::net::RemoteError;

std::string text(const kit::Value& v) { return v.toText().value_or(""); }
std::string unescaped(const std::string& s) { return kit::url::percentUnescape(s).value_or(s); }

bool isDotFile(const RemoteEntry& e) { return !e.isFolder() && !e.name.empty() && e.name.front() == '.'; }

// The pieces of a saved address "host/volume/folder", escapes removed.
std::vector<std::string> addressPieces(const std::string& serverString) {
    std::vector<std::string> out;
    for (const auto& piece : kit::text::split(serverString, "/"))
        if (!piece.empty()) out.push_back(unescaped(piece));
    return out;
}

}  // namespace

ListAFPFileViewController::ListAFPFileViewController(int)
    : ShareBrowserViewController(std::string(settings::kAFPSortFileKey), "afpShareCell") {}

std::optional<std::pair<std::string, int>> ListAFPFileViewController::serverAddress(const std::string& serverString) {
    auto pieces = addressPieces(serverString);
    if (pieces.empty()) return std::nullopt;
    return afp::AFPRemoteFiles::hostAndPort(pieces.front());
}

std::shared_ptr<afp::AFPRemoteFiles> ListAFPFileViewController::files() {
    if (adapter) return adapter;
    auto address = serverAddress(server);
    if (!address) return nullptr;
    // The server gets the login as it was typed: the escapes the browser holds are removed here.
    adapter = std::make_shared<afp::AFPRemoteFiles>(address->first, address->second, AFPAsyncFileResponse::loginText(userName),
                                                    AFPAsyncFileResponse::loginText(passWord));
    return adapter;
}

void ListAFPFileViewController::freeAFPServer() { adapter.reset(); }

ListAFPFileViewController::Location ListAFPFileViewController::location() const {
    Location where;
    if (volume && !volume->empty()) {
        where.volume = *volume;
        where.folder = path && !path->empty() ? *path : "/";
        return where;
    }
    // A saved address may name a volume and a folder after the host.
    auto pieces = addressPieces(server);
    if (pieces.size() > 1) {
        where.volume = pieces[1];
        for (std::size_t i = 2; i < pieces.size(); ++i) where.folder += "/" + pieces[i];
    }
    if (where.folder.empty()) where.folder = "/";
    return where;
}

// ---------------------------------------------------------------------------------------------
// Listing.

void ListAFPFileViewController::viewDidLoad() {
    ShareBrowserViewController::viewDidLoad();
    playList = false;
    isVolume = false;
    tableView()->setAllowsSelectionDuringEditing(true);
    tableView()->setAllowsMultipleSelectionDuringEditing(true);
    navigationItem()->setRightBarButtonItem(editButtonItem());
    setTitleUnlessSet({"ListAFPServerViewController", "QuorivistaMovieTableViewController"},
                      afp::displayName(unescaped(kit::net::remote::lastComponent(currentDir))));
    buildToolbar();
    auto where = location();
    isVolume = where.volume.empty();
    auto listPath = isVolume ? std::string("/") : kit::net::remote::joinPath("/" + where.volume, where.folder.substr(1));
    startListing(files(), listPath, "not an AFP address");
}

void ListAFPFileViewController::addEntries(const std::vector<RemoteEntry>& entries) {
    auto where = location();
    for (const auto& e : entries) {
        if (isVolume) {
            // A volume row carries the raw name the next level opens.
            dirDataSourceArray.push_back(kit::Value::dictionary(
                {{"fileNameString", e.name}, {"showIndicator", "YES"}, {"volumeName", e.rawName}}));
            continue;
        }
        if (isDotFile(e)) continue;
        auto record = share::fileRecord(e, "", true);
        record["filePathString"] = kit::Value(kit::net::remote::joinPath(where.folder, e.rawName));
        record["volumeName"] = kit::Value(where.volume);
        if (e.isFolder()) dirDataSourceArray.push_back(std::move(record));
        else if (e.type == RemoteEntry::Type::File) fileDataSourceArray.push_back(std::move(record));
    }
}

void ListAFPFileViewController::waitUntilWeAreDone() {
    if (!done) showWaiting(true);
}

void ListAFPFileViewController::setupDone() {
    done = true;
    showWaiting(false);
}

// ---------------------------------------------------------------------------------------------
// Toolbar.

void ListAFPFileViewController::buildToolbar() {
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    using B = kit::BarButtonItem;
    sortFilesButton = B::withTitle(localized("Sort"), kit::BarButtonItemStyle::Bordered, this, &ListAFPFileViewController::showPopover);
    addFilesButton = B::withTitle(localized("Add"), kit::BarButtonItemStyle::Bordered, this,
                                  &ListAFPFileViewController::addFilesButtonPressed);
    serverListButton = B::withTitle(localized("AFP Servers"), kit::BarButtonItemStyle::Bordered, this,
                                    &ListAFPFileViewController::gotoServerList);
    downloadingButton = B::withTitle(localized("Downloads"), kit::BarButtonItemStyle::Bordered, this,
                                     &ListAFPFileViewController::downloadingButtonPressed);
    showToolbarItems(isEditing());
}

// The first button is "Add" while files are being chosen, else "Sort".
void ListAFPFileViewController::showToolbarItems(bool add) {
    using B = kit::BarButtonItem;
    buttonToolBar->setItems(
        {add ? addFilesButton : sortFilesButton, B::flexibleSpace(), serverListButton, B::flexibleSpace(), downloadingButton});
}

void ListAFPFileViewController::showPopover() { toggleSortPopover(sortFilesButton.get()); }

void ListAFPFileViewController::gotoServerList() {
    freeAFPServer();
    popToServerList("ListAFPServerViewController");
}

void ListAFPFileViewController::downloadingButtonPressed() {
    if (auto* nav = navigationController()) nav->pushViewController(DownAFPFileViewController::shared(), true);
}

void ListAFPFileViewController::setEditing(bool editing, bool animated) {
    ShareBrowserViewController::setEditing(editing, animated);
    // The toolbar on screen keeps its buttons; its first one follows the mode.
    if (buttonToolBar) showToolbarItems(editing);
}

// ---------------------------------------------------------------------------------------------
// Rows.

void ListAFPFileViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    auto record = recordAt(ip.row);
    if (!record) return;
    if (share::isFolderRecord(*record)) {
        table.deselectRowAtIndexPath(ip, false);
        openFolder(*record);
        return;
    }
    if (isEditing()) {
        showToolbarItems(!table.indexPathsForSelectedRows().empty());
        return;
    }
    table.deselectRowAtIndexPath(ip, true);
    showFileAlert(ip.row);
}

void ListAFPFileViewController::tableViewDidDeselectRowAtIndexPath(kit::TableView& table, kit::IndexPath) {
    if (isEditing()) showToolbarItems(!table.indexPathsForSelectedRows().empty());
}

bool ListAFPFileViewController::queueRuns() const {
    return DownAFPFileViewController::sharedInstanceExist() && DownAFPFileViewController::sharedInstance()->isDownloading();
}

void ListAFPFileViewController::openFolder(const kit::Value& record) {
    if (queueRuns()) {
        warn("Does not support cross directory download, when it's already downloading.");
        return;
    }
    auto next = std::make_shared<ListAFPFileViewController>(0);
    next->setUserNameString(userName);
    next->setPassWordString(passWord);
    next->setServerString(server);
    auto where = location();
    if (isVolume) {
        next->setVolumeName(text(record["volumeName"]));
        next->setCurrentDirString(currentDir + "/" + text(record["volumeName"]));
    } else {
        next->setVolumeName(where.volume);
        next->setPathString(text(record["filePathString"]));
        next->setCurrentDirString(currentDir + "/" + kit::net::remote::lastComponent(text(record["filePathString"])));
    }
    next->setTitle(text(record["fileNameString"]));
    if (auto* nav = navigationController()) nav->pushViewController(next, true);
}

// ---------------------------------------------------------------------------------------------
// Actions.

void ListAFPFileViewController::showFileAlert(int row) {
    auto record = recordAt(row);
    if (!record) return;
    auto name = text((*record)["fileNameString"]);
    if (queueRuns()) showActionAlert(name, "download", {"Download"}, row);
    else if (share::isQuickTimeSupport(name))
        showActionAlert(name, "downloadorplayallorcopy", {"Download", "Play", "Play by iPod Plugin", "Copy URL"}, row);
    else showActionAlert(name, "downloadorplayorcopy", {"Download", "Play", "Copy URL"}, row);
}

void ListAFPFileViewController::showFolderAlert(int row) {
    auto record = recordAt(row);
    if (!record) return;
    showActionAlert(text((*record)["fileNameString"]), "playallordownloadall",
                    {"Download", "Play all URLs in this directory"}, row);
}

void ListAFPFileViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    auto kind = alertViewString;
    alertViewString.clear();
    if (kind.empty() || index == alert.cancelButtonIndex()) return;
    auto record = recordAt(alert.tag());
    if (!record) return;
    if (kind == "playallordownloadall") {
        if (index == 1) collect(*record, false);
        else if (index == 2) collect(*record, true);
        return;
    }
    if (index == 1) download(*record);
    else if (index == 2 && kind != "download") play(*record);
    else if (index == 3 && kind == "downloadorplayallorcopy") playMovieAtURL(*record);
    else if ((index == 3 && kind == "downloadorplayorcopy") || (index == 4 && kind == "downloadorplayallorcopy"))
        copyURL(*record);
}

std::string ListAFPFileViewController::relaySource(const kit::Value& record) const {
    auto address = serverAddress(server);
    std::string host = address ? address->first : std::string();
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    if (address && address->second != 548) host += ":" + std::to_string(address->second);
    auto volumeName = text(record["volumeName"]);
    auto fileURL = "afp://" + userName + ":" + passWord + "@" + host + "/" + volumeName + text(record["filePathString"]);
    return AFPAsyncFileResponse::sourceFor(fileURL, static_cast<std::uint64_t>(record["fileSizeNumber"].toInteger()));
}

kit::Value ListAFPFileViewController::downloadEntry(const kit::Value& record) const {
    auto name = kit::net::remote::lastComponent(text(record["filePathString"]));
    return kit::Value::dictionary({{"fileSizeNumber", record["fileSizeNumber"]},
                                   {"filePathString", record["filePathString"]},
                                   {"fileNameString", record["fileNameString"]},
                                   {"userNameString", userName},
                                   {"passWordString", passWord},
                                   {"serverString", server},
                                   {"volumeName", record["volumeName"]},
                                   {"curDir", currentDir + "/" + name}});
}

void ListAFPFileViewController::play(const kit::Value& record) {
    AFPAsyncFileResponse::registerWithRelay();
    // The relay reads the file with the browser's login; its URL names the file without it.
    auto url = StreamRelay::shared().urlForPlayer("afp", relaySource(record));
    if (!url) {
        warn(StreamRelay::kUnavailable);
        return;
    }
    openMovieView(*url, false);
}

void ListAFPFileViewController::playMovieAtURL(const kit::Value& record) {
    AFPAsyncFileResponse::registerWithRelay();
    auto address = StreamRelay::shared().urlForPlayer("afp", relaySource(record));
    auto url = address ? kit::URL::parse(*address) : std::nullopt;
    if (!url) {
        warn(StreamRelay::kUnavailable);
        return;
    }
    ShareBrowserViewController::playMovieAtURL(*url, kit::MovieScalingMode::AspectFill);
}

void ListAFPFileViewController::copyURL(const kit::Value& record) {
    // The file's AFP URL without user name and password.
    auto fileURL = currentDir + "/" + kit::net::remote::lastComponent(text(record["filePathString"]));
    kit::Pasteboard::generalPasteboard().setString(DownAFPFileViewController::urlWithoutLogin(fileURL));
}

void ListAFPFileViewController::download(const kit::Value& record) {
    auto queue = DownAFPFileViewController::shared();
    auto entry = downloadEntry(record);
    queue->restoreLists();
    if (queue->isEntryPending(entry)) {
        postToast("Already in Downloading List");
        return;
    }
    queue->addDownladFile(entry);
    postToast("Added to Downloading List");
}

void ListAFPFileViewController::addFilesButtonPressed() {
    auto selected = tableView()->indexPathsForSelectedRows();
    if (selected.empty()) return;
    auto queue = DownAFPFileViewController::shared();
    queue->restoreLists();
    for (auto ip : selected) {
        auto record = recordAt(ip.row);
        if (!record || share::isFolderRecord(*record)) continue;
        auto entry = downloadEntry(*record);
        if (!queue->isEntryPending(entry)) queue->addDownladFile(entry);
    }
    queue->startDownload();
    if (auto* nav = navigationController()) nav->pushViewController(queue, true);
    setEditing(false, true);
}

// ---------------------------------------------------------------------------------------------
// Play all and download all: the tree below a folder (or a whole volume), walked off the main
// loop through the browser's shared connection.

void ListAFPFileViewController::collect(const kit::Value& record, bool forPlaylist) {
    auto fs = files();
    if (!fs || walk) return;
    auto volumeName = text(record["volumeName"]);
    auto folder = isVolume ? std::string("/") : text(record["filePathString"]);
    auto root = kit::net::remote::joinPath("/" + volumeName, folder.substr(1));
    auto folderName = text(record["fileNameString"]);
    playList = true;
    remote::WalkOptions options;
    auto sort = sortKey();
    if (sort < 0 || sort > 5) sort = 0;  // "Default" sorts by name here
    options.order = [sort](const RemoteEntry& a, const RemoteEntry& b) { return share::entryLess(a, b, sort); };
    // Both walks take only playable files; every folder is entered.
    options.takeFile = [](const RemoteEntry& e) { return !isDotFile(e) && share::isPlayAllMedia(e.name); };
    done = false;
    waitUntilWeAreDone();
    auto weakSelf = kit::weak(this);
    walk = remote::CollectingWalk::start(
        fs, root, options, [weakSelf, forPlaylist, folderName, volumeName](remote::WalkResult result) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->walk.reset();
            self->playList = false;
            self->setupDone();
            // Each file as a row record of its folder.
            auto recordOf = [&](const remote::WalkItem& item) {
                auto record = share::fileRecord(item.entry, "", false);
                record["filePathString"] = kit::Value(item.path.substr(volumeName.size() + 1));
                record["volumeName"] = kit::Value(volumeName);
                return record;
            };
            if (forPlaylist) {
                AFPAsyncFileResponse::registerWithRelay();
                remote::PlayAllPlaylist list;
                for (const auto& item : result.files)
                    if (auto relayURL = StreamRelay::shared().urlForPlayer("afp", self->relaySource(recordOf(item))))
                        list.add(item.entry.name, *relayURL);
                if (list.empty()) {
                    self->warn("There is no media files for playing online in this directory");
                    return;
                }
                auto path = list.write("AFP", folderName);
                if (!path) return;
                self->playlistPath = *path;
                self->openMovieView(*path, true, list.text());
            } else {
                auto queue = DownAFPFileViewController::shared();
                queue->restoreLists();
                int added = 0;
                for (const auto& item : result.files) {
                    auto entry = self->downloadEntry(recordOf(item));
                    if (queue->isEntryPending(entry)) continue;
                    queue->addDownladFile(entry);
                    ++added;
                }
                if (added > 0 || !result.files.empty()) postToast("Added to Downloading List");
                else self->warn("There is no media files for downloading in this directory");
            }
        });
}
