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

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

bool downloadQueueRuns() {
    return DownloadViewController::sharedInstanceExist() && DownloadViewController::sharedInstance()->isDownloading();
}

}  // namespace

ListSMBFileViewController::ListSMBFileViewController(int)
    : ShareBrowserViewController(std::string(settings::kSambaSortFileKey), "SambaShareCell") {}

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
    ShareBrowserViewController::viewDidLoad();
    tableView()->setAllowsSelectionDuringEditing(true);
    tableView()->setAllowsMultipleSelectionDuringEditing(true);
    navigationItem()->setRightBarButtonItem(editButtonItem());
    // A server's first level is "Share Folders" when opened from a server list.
    setTitleUnlessSet({"ListServerViewController", "QuorivistaMovieTableViewController", "ListToshibaClientViewController"},
                      kit::url::percentUnescape(kit::net::remote::lastComponent(currentDir)).value_or(""));
    buildToolbar();
    startListing(files(), pathOfURL(currentDir), "not an SMB address");
}

void ListSMBFileViewController::addEntries(const std::vector<kit::net::RemoteEntry>& entries) {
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
}

// ---------------------------------------------------------------------------------------------
// Toolbar.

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
    // The spaces grow with the view on both devices, so on a tablet the buttons spread across the
    // bar as they do on a phone. The buttons take the width of their titles (fixed widths cut
    // this build's wider text).
    auto space = [] { return B::flexibleSpace(); };
    buttonToolBar->setItems({sortFilesButton, space(), playAllButton, space(), shareServersButton, space(), downloadingButton});
}

void ListSMBFileViewController::sortOrAdd() {
    if (isEditing() && !tableView()->indexPathsForSelectedRows().empty()) {
        addSelected();
        return;
    }
    if (isEditing()) return;
    toggleSortPopover(sortFilesButton.get());
}

void ListSMBFileViewController::gotoShareServers() { popToServerList("ListServerViewController"); }

void ListSMBFileViewController::showDownloads() {
    if (auto* nav = navigationController()) nav->pushViewController(DownloadViewController::shared(), true);
}

void ListSMBFileViewController::setEditing(bool editing, bool animated) {
    ShareBrowserViewController::setEditing(editing, animated);
    sortFilesButton->setTitle(localized(editing ? "Add" : "Sort"));
}

// ---------------------------------------------------------------------------------------------
// Rows.

std::shared_ptr<kit::TableViewCell> ListSMBFileViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                              kit::IndexPath ip) {
    auto cell = ShareBrowserViewController::tableViewCellForRowAtIndexPath(table, ip);
    // "Play All" is offered once a playable file is shown.
    auto record = recordAt(ip.row);
    if (record && !share::isFolderRecord(*record) && share::isPlayAllMedia(text((*record)["fileNameString"]))) isPlayAll = true;
    if (isPlayAll) playAllButton->setEnabled(true);
    return cell;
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

bool ListSMBFileViewController::queueRuns() const { return downloadQueueRuns(); }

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
    if (queueRuns()) showActionAlert(std::nullopt, "downloadorplay", {"Download"}, row);
    else if (deleting && platform)
        showActionAlert(std::nullopt, "downloadorplayallordelete", {"Download", "Play", "Play by iPod Plugin", "Delete", "Rename"}, row);
    else if (deleting) showActionAlert(std::nullopt, "downloadorplayordelete", {"Download", "Play", "Delete", "Rename"}, row);
    else if (platform) showActionAlert(std::nullopt, "downloadorplayall", {"Download", "Play", "Play by iPod Plugin", "Rename"}, row);
    else showActionAlert(std::nullopt, "downloadorplayorrename", {"Download", "Play", "Rename", "Copy URL"}, row);
}

void ListSMBFileViewController::showFolderAlert(int row) {
    bool deleting = settings::isOn(settings::kSMBDeleteEnabled);
    if (deleting)
        showActionAlert(std::nullopt, "playallordownloadallordelete",
                        {"Play all URLs in this directory", "Delete", "Rename", "Download"}, row);
    else showActionAlert(std::nullopt, "playallordownloadall", {"Play all URLs in this directory", "Rename", "Download"}, row);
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

void ListSMBFileViewController::playThroughPlatformPlayer(const kit::Value& record) {
    SMBAsyncFileResponse::registerWithRelay();
    auto address = StreamRelay::shared().urlForPlayer("smb", text(record["filePathString"]));
    auto url = address ? kit::URL::parse(*address) : std::nullopt;
    if (!url) {
        warn(StreamRelay::kUnavailable);
        return;
    }
    playMovieAtURL(*url, settings::isOn(settings::kIPodFullscreenSwitch) ? kit::MovieScalingMode::AspectFill
                                                                         : kit::MovieScalingMode::AspectFit);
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
