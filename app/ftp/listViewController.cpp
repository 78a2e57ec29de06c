#include "app/ftp/listViewController.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "app/ftp/DownloadDelegate.h"
#include "app/ftp/FTPDownloadViewController.h"
#include "app/ftp/FTPServerAccess.h"
#include "app/ftp/FTPTextEncoding.h"
#include "app/ftp/LinkDelegate.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/remote/PlayAllPlaylist.h"
#include "app/servers/StreamRelay.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/LocalLibrary.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/FTPRemoteFiles.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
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
using kit::net::RemoteError;
using Type = RemoteEntry::Type;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// A setting read as the phone's boolValue reads a text: "YES", "true", a number other than 0.
bool boolValue(std::string_view key) {
    auto v = defaults().objectForKey(key);
    if (v.isNumber()) return v.toInteger() != 0;
    auto t = v.toText().value_or("");
    std::size_t i = t.find_first_not_of(" \t\n");
    if (i == std::string::npos) return false;
    if (t[i] == '+' || t[i] == '-') ++i;
    while (i < t.size() && t[i] == '0') ++i;
    if (i >= t.size()) return false;
    char c = t[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool hasExtensionIn(const std::string& name, const std::set<std::string, std::less<>>& extensions) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    return extensions.count(kit::text::lowercaseASCII(name.substr(dot + 1))) > 0;
}

const std::set<std::string, std::less<>>& playableExtensions() {
    static const std::set<std::string, std::less<>> s{
        "3ga", "3gp", "aac", "ac3",  "amr",  "ape",  "asf",  "avi",    "flac",   "flv",    "m4v",  "m4r", "m4a", "mka",
        "mkv", "mod", "moov", "mov", "mp1",  "mp2",  "mp3",  "mp4",    "mpa",    "mpe",    "mpeg", "mpeg1", "mpeg2",
        "mpeg4", "mpg", "ogg", "rm", "rmvb", "rvm",  "ts",   "vob",    "wm",     "wma",    "wav",  "wmv", "wtv"};
    return s;
}

// The link resolution of one listing may take this long in all; links left then are folders.
constexpr auto kLinkPassLimit = std::chrono::seconds(60);

std::string stripTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// "/a/b/" and "c" give "/a/b/c"; the folder part of a raw path ("/a/b/c" gives "/a/b/").
std::string folderOf(const std::string& rawPath) {
    auto slash = rawPath.rfind('/');
    return slash == std::string::npos ? std::string("/") : rawPath.substr(0, slash + 1);
}

std::string imageNameFor(const std::string& name) {
    static const std::pair<const char*, const char*> images[] = {
        {"avi", "avi.png"}, {"mkv", "mkv.png"}, {"rm", "rm.png"}, {"rmvb", "rmvb.png"},
        {"mov", "mov.png"}, {"mp4", "mp4.png"}, {"mp3", "mp3.png"}, {"wma", "wma.png"}};
    auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        auto ext = kit::text::lowercaseASCII(name.substr(dot + 1));
        for (auto& [e, image] : images)
            if (ext == e) return image;
    }
    return "file.png";
}

void postToast(const std::string& message) {
    kit::Timer::scheduled(0.5, false, [message](kit::Timer&) { kit::Toast::showText(localized(message)); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names.

bool listViewController::isFileToHide(const std::string& name) {
    return kit::text::hasPrefix(name, "$") || kit::text::hasSuffix(name, "$") ||
           kit::text::hasPrefix(name, "System Volume Information") || kit::text::hasPrefix(name, ".");
}

bool listViewController::isPowerPlayerSupport(const std::string& name) { return hasExtensionIn(name, playableExtensions()); }

bool listViewController::isDownloadSupport(const std::string& name) {
    return isPowerPlayerSupport(name) || hasExtensionIn(name, {"asx", "cue"});
}

std::string listViewController::encodeToPercentEscapeString(const std::string& rawName) {
    return kit::url::escapeBytes(rawName);
}

std::string listViewController::permissionText(const RemoteEntry& entry) {
    if (!entry.mode) return "???????????";
    auto m = *entry.mode;
    std::string s(11, '-');
    switch (entry.type) {
        case Type::Folder: s[0] = 'd'; break;
        case Type::File: s[0] = '-'; break;
        case Type::Link: s[0] = 'l'; break;
        default: s[0] = '?'; break;
    }
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (m & (0400u >> i)) s[static_cast<std::size_t>(i + 1)] = letters[i];
    if (m & 04000u) s[3] = (m & 0100u) ? 's' : 'S';
    if (m & 02000u) s[6] = (m & 010u) ? 's' : 'S';
    if (m & 01000u) s[9] = (m & 01u) ? 't' : 'T';
    s[10] = ' ';
    return s;
}

// ---------------------------------------------------------------------------------------------
// Life cycle.

listViewController::listViewController(std::string) : kit::TableViewController(kit::TableViewStyle::Plain) {}

listViewController::~listViewController() {
    if (walk) walk->cancel();
    walk.reset();
    if (files_) files_->cancel();
    if (listing.joinable()) listing.join();
    if (networkingCount > 0) kit::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
}

std::shared_ptr<kit::net::FTPRemoteFiles> listViewController::adapter() {
    if (files_) return files_;
    auto location = ftp::Location::parse(url);
    if (!location) return nullptr;
    files_ = ftp::filesFor(*location, user, pass, ftp::isPassive(passiveMode), encoding.value_or("UTF-8"));
    return files_;
}

void listViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    playList = false;
    networkingCount = 0;
    nextController = FTPDownloadViewController::shared();
    buildToolbar();
}

void listViewController::buildToolbar() {
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    serversButton = kit::BarButtonItem::withTitle(localized("FTP Servers"), kit::BarButtonItemStyle::Bordered, this,
                                                  &listViewController::gotoServerList);
    downloadingButton = kit::BarButtonItem::withTitle(localized("Downloads"), kit::BarButtonItemStyle::Bordered, this,
                                                      &listViewController::linkToDownloadList);
    buttonToolBar->setItems({serversButton, kit::BarButtonItem::flexibleSpace(), downloadingButton});
}

void listViewController::placeToolbar() {
    if (!buttonToolBar || !isViewLoaded()) return;
    auto* nav = navigationController();
    library::placeToolbar(*buttonToolBar, nav ? *nav->view() : *view(), *tableView(), interfaceOrientation());
}

void listViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->view()->addSubview(buttonToolBar);
    placeToolbar();
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    if (pushToView) {
        pushToView = false;
        startReceive(url);
    }
    tableView()->reloadData();
}

void listViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (buttonToolBar) buttonToolBar->removeFromSuperview();
    if (listingRunning) stopReceiveWithStatus(localized("Cancel"));
}

void listViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double d) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, d);
    if (buttonToolBar) buttonToolBar->setHidden(true);
}

void listViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    placeToolbar();
    if (buttonToolBar) buttonToolBar->setHidden(false);
}

void listViewController::setNetworking(int delta) {
    networkingCount = std::max(0, networkingCount + delta);
    kit::Application::sharedApplication().setNetworkActivityIndicatorVisible(networkingCount > 0);
}

// ---------------------------------------------------------------------------------------------
// Listing.

void listViewController::startReceive(const std::string& location) {
    auto where = ftp::Location::parse(location);
    auto fs = where ? adapter() : nullptr;
    if (!where || !fs) {
        status = localized("Invalid URL");
        if (isViewLoaded()) tableView()->reloadData();
        return;
    }
    if (listingRunning) stopReceiveWithStatus(localized("Cancel"));
    if (listing.joinable()) listing.join();
    listEntries.clear();
    if (isViewLoaded()) tableView()->reloadData();
    status = localized("Receiving");
    setNetworking(+1);
    listingRunning = true;
    auto generation = ++listingGeneration;
    auto weak = kit::weak(this);
    auto folder = where->rawPath;
    // A link's target is looked up from this folder (relative) or the server's root (absolute).
    listing = std::thread([fs, folder, generation, weak] {
        RemoteError error;
        auto entries = fs->list(folder, error);
        std::vector<LinkPlace> places;
        if (!error) {
            LinkDelegate::Listings listed;
            listed[folder] = entries;
            auto deadline = std::chrono::steady_clock::now() + kLinkPassLimit;
            for (const auto& e : entries) {
                if (e.type != Type::Link) continue;
                LinkPlace place;
                const auto& target = e.linkTarget;
                if (target.empty() || target.back() == '/' || std::chrono::steady_clock::now() > deadline) {
                    places.push_back(place);
                    continue;
                }
                std::string full = target.front() == '/' ? "/" + target : folder + target;
                auto answer = LinkDelegate::lookUp(*fs, folderOf(full), kit::net::remote::lastComponent(full), &listed);
                place.isFile = answer.symbolicIsFile();
                if (answer.infoData) place.size = answer.infoData->size;
                places.push_back(place);
            }
        }
        kit::dispatchMain([weak, generation, entries = std::move(entries), error, places = std::move(places)]() mutable {
            if (auto self = weak.lock()) self->listed(generation, std::move(entries), std::move(error), std::move(places));
        });
    });
}

void listViewController::stopReceiveWithStatus(const std::optional<std::string>& result) {
    if (listingRunning) {
        listingRunning = false;
        ++listingGeneration;  // a result still on its way is dropped
        if (files_) files_->cancel();
        setNetworking(-1);
        // The next listing gets an adapter of its own: the cancelled one stays cancelled.
        files_.reset();
    }
    if (!result) {
        listCompleted = false;
        status = localized("List succeeded");
    } else {
        status = *result;
    }
    if (isViewLoaded()) tableView()->reloadData();
}

void listViewController::listed(std::uint64_t generation, std::vector<RemoteEntry> entries, RemoteError error,
                                std::vector<LinkPlace> links) {
    if (listing.joinable()) listing.join();
    if (generation != listingGeneration || !listingRunning) return;
    if (error) {
        std::string text = "Stream open error";
        if (error.kind == RemoteError::Kind::Protocol && error.status == 0) text = "Listing parse failed";
        else if (error.kind == RemoteError::Kind::Timeout) text = "Network read error";
        stopReceiveWithStatus(localized(text));
        return;
    }
    addListEntries(std::move(entries));
    listingRunning = false;
    setNetworking(-1);
    stopReceiveWithStatus(std::nullopt);
    placeLinks(links);
    sortRows();
}

void listViewController::addListEntries(std::vector<RemoteEntry> entries) {
    listEntries.insert(listEntries.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    dirArray.clear();
    fileArray.clear();
    linkArray.clear();
    bool playableOnly = boolValue(settings::kPlayableFilesPopAlertViewValue);
    for (const auto& e : listEntries) {
        // A folder is listed whether or not the server gives its size (the DOS layout gives none).
        if (!e.size && e.type != Type::Folder) continue;
        if (e.type == Type::Link) {
            linkArray.push_back(e);
        } else if (e.type == Type::Folder) {
            if (!isFileToHide(e.name)) dirArray.push_back(e);
        } else {
            if (kit::text::hasPrefix(e.name, ".")) continue;
            if (playableOnly && !isPowerPlayerSupport(e.name)) continue;
            fileArray.push_back(e);
        }
    }
}

void listViewController::placeLinks(const std::vector<LinkPlace>& places) {
    for (std::size_t i = 0; i < linkArray.size(); ++i) {
        auto e = linkArray[i];
        LinkPlace place = i < places.size() ? places[i] : LinkPlace{};
        if (!e.linkTarget.empty() && e.linkTarget.back() == '/') place.isFile = false;
        if (place.isFile) {
            if (place.size) e.size = place.size;
            fileArray.push_back(std::move(e));
        } else {
            dirArray.push_back(std::move(e));
        }
    }
}

void listViewController::sortRows() {
    auto byName = [](const RemoteEntry& a, const RemoteEntry& b) {
        return kit::text::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    };
    std::stable_sort(dirArray.begin(), dirArray.end(), byName);
    std::stable_sort(fileArray.begin(), fileArray.end(), byName);
    if (isViewLoaded()) tableView()->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Rows.

std::optional<RemoteEntry> listViewController::entryAt(int row) const {
    if (row < 0) return std::nullopt;
    auto r = static_cast<std::size_t>(row);
    if (r < dirArray.size()) return dirArray[r];
    r -= dirArray.size();
    if (r < fileArray.size()) return fileArray[r];
    return std::nullopt;
}

bool listViewController::isFolderRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < dirArray.size(); }

int listViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) {
    if (listCompleted) return 1;
    return static_cast<int>(dirArray.size() + fileArray.size());
}

std::shared_ptr<kit::TableViewCell> listViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                       kit::IndexPath ip) {
    if (listCompleted) {
        auto cell = table.dequeueReusableCellWithIdentifier("StatusCell");
        if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "StatusCell");
        cell->textLabel()->setText(status);
        cell->textLabel()->setFont(kit::Font::systemFontOfSize(17));
        cell->textLabel()->setTextAlignment(kit::TextAlignment::Center);
        settings::applyColorSchemeToCell(*cell);
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier("ListCell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, "ListCell");
    auto entry = entryAt(ip.row);
    if (!entry) return cell;
    bool folder = isFolderRow(ip.row);
    cell->textLabel()->setText(entry->type == Type::Link ? kit::text::format("%@ -> %@", entry->name,
                                                                               ftp::decodeName(entry->linkTarget,
                                                                                               encoding.value_or("UTF-8")))
                                                         : entry->name);
    std::string sizeText = "-";
    if (!folder && entry->type == Type::File && entry->size) sizeText = DownloadDelegate::stringForFileSize(*entry->size);
    std::string dateText;
    if (entry->date) {
        auto seconds = std::chrono::duration<double>(entry->date->time_since_epoch()).count();
        dateText = kit::DateFormatter::localizedString(kit::Value::Date{seconds}, kit::DateFormatter::Style::Short,
                                                       kit::DateFormatter::Style::Short);
    }
    cell->detailTextLabel()->setText(kit::text::format("%@ %@ %@", permissionText(*entry), sizeText, dateText));
    std::string shownName = entry->type == Type::Link ? kit::net::remote::lastComponent(entry->linkTarget) : entry->name;
    cell->imageView()->setImage(kit::Image::imageNamed(folder ? "folder.png" : imageNameFor(shownName)));
    cell->setAccessoryType(folder ? kit::TableViewCellAccessoryType::DetailDisclosureButton
                                  : kit::TableViewCellAccessoryType::None);
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Locations and URLs.

std::string listViewController::linkLocation(const std::string& target) const {
    auto here = ftp::Location::parse(url);
    if (!here) return realPath + kit::url::escapeBytes(target, true);
    std::string path = !target.empty() && target.front() == '/' ? "/" + target : here->rawPath + target;
    return here->serverPart() + kit::url::escapeBytes(path, true);
}

std::string listViewController::locationOfFile(const RemoteEntry& entry, bool followLink) const {
    if (followLink && entry.type == Type::Link) return linkLocation(entry.linkTarget);
    return url + encodeToPercentEscapeString(entry.rawName);
}

std::string listViewController::folderLocation(const RemoteEntry& entry) const {
    if (entry.type == Type::Link) return stripTrailingSlash(linkLocation(entry.linkTarget)) + "/";
    return url + encodeToPercentEscapeString(entry.rawName) + "/";
}

std::optional<std::string> listViewController::playURL(const std::string& location, std::optional<std::uint64_t> size) {
    if (user.empty()) return "ftp://" + location;
    // A login never goes into a URL the player keeps: the relay reads the file with it.
    auto where = ftp::Location::parse(location);
    if (!where) return std::nullopt;
    std::string src = "ftp://" + kit::url::encodeToPercentEscapeString(user) + ":" +
                      kit::url::encodeToPercentEscapeString(pass) + "@" + (size ? std::to_string(*size) : std::string()) +
                      "@" + where->serverPart() + kit::url::escapeBytes(where->rawPath, true);
    return StreamRelay::shared().urlForPlayer("ftp", src);
}

std::optional<std::string> listViewController::playURLForRow(int row) {
    auto e = entryAt(row);
    if (!e || isFolderRow(row)) return std::nullopt;
    return playURL(locationOfFile(*e, false), e->size);
}

std::string listViewController::copyURLForRow(int row) const {
    auto e = entryAt(row);
    if (!e) return {};
    auto text = "ftp://" + locationOfFile(*e, e->type == Type::Link);
    if (e->type == Type::Link) return kit::url::percentUnescape(text).value_or(text);
    return text;
}

void listViewController::play(const std::string& location, std::optional<std::uint64_t> size) {
    auto u = playURL(location, size);
    if (!u) {
        warn(user.empty() ? "Invalid URL" : StreamRelay::kUnavailable);
        return;
    }
    openMovieView(*u);
}

void listViewController::openMovieView(const std::string& urlOrPath, bool isPlaylist) {
    auto* nav = navigationController();
    if (!nav) return;
    auto screen = std::make_shared<QuorivistaMovieViewController>();
    if (isPlaylist) {
        screen->setUrl(kit::URL::fileURL(urlOrPath));
        screen->setFilePath(urlOrPath);
    } else {
        screen->setUrl(kit::URL::parse(urlOrPath));
        screen->setFilePath(std::nullopt);
    }
    screen->setIsFTP(true);
    screen->setIsBrowserFile(true);
    player = screen;
    nav->pushViewController(screen, true);
}

void listViewController::download(const std::string& location, std::optional<std::uint64_t> size) {
    DownloadDelegate worker("ftp://" + location, user, pass, encoding.value_or("UTF-8"));
    worker.setPassiveModeString(passiveMode);
    worker.setCfSize(size);
    if (worker.start()) postToast("Added to Downloading List");
}

void listViewController::copyURL(const std::string& location, bool isLink) {
    auto text = "ftp://" + location;
    if (isLink) text = kit::url::percentUnescape(text).value_or(text);
    kit::Pasteboard::generalPasteboard().setString(text);
}

void listViewController::warn(const std::string& message, const std::string& button) {
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized(message), nullptr, localized(button));
    openAlert->show();
}

bool listViewController::refuseWhileDownloading(const std::string& message) {
    if (!FTPDownloadViewController::shared()->hasWorkers()) return false;
    warn(message);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Taps.

void listViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (listCompleted) return;
    auto e = entryAt(ip.row);
    if (!e) return;
    fileName = e->name;
    if (isFolderRow(ip.row)) {
        if (refuseWhileDownloading("Does not support cross directory download, when it's already downloading.")) return;
        auto next = std::make_shared<listViewController>("listViewController");
        next->setUrlString(folderLocation(*e));
        next->setRealPathString(realPath);
        next->setPassiveModeString(passiveMode);
        next->setUserName(user);
        next->setPassWord(pass);
        next->setFtpEncodingString(encoding);
        next->setTitle(e->name);
        next->setPushToView(true);
        next->setListCompleted(true);
        if (auto* nav = navigationController()) nav->pushViewController(next, true);
        return;
    }
    if (e->type != Type::File && e->type != Type::Link) {
        warn("File type is unknow", "Cancel");
        return;
    }
    if (boolValue(settings::kFTPPopAlertViewValue)) {
        play(locationOfFile(*e, false), e->size);
        return;
    }
    sizeNumber = e->size;
    if (e->type == Type::Link) fileName = ftp::decodeName(e->linkTarget, encoding.value_or("UTF-8"));
    alertViewString = e->type == Type::Link ? "playordownloadsymbolic" : "playordownload";
    alertRow = ip.row;
    openAlert = std::make_shared<kit::AlertView>(
        std::nullopt, std::nullopt, this, localized("Cancel"),
        std::vector<std::string>{localized("Download"), localized("Play"), localized("Copy URL")});
    openAlert->setTag(ip.row);
    openAlert->show();
}

void listViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) {
    if (listCompleted || !isFolderRow(ip.row) || playList) return;
    auto e = entryAt(ip.row);
    if (!e) return;
    fileName = e->name;
    if (refuseWhileDownloading("Does not support this function, when it's already downloading.")) return;
    alertViewString = "playallordownloadall";
    alertRow = ip.row;
    openAlert = std::make_shared<kit::AlertView>(
        e->name, std::nullopt, this, localized("Cancel"),
        std::vector<std::string>{localized("Play all URLs in this directory"), localized("Download")});
    openAlert->setTag(ip.row);
    openAlert->show();
}

void listViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    auto tag = alertViewString;
    alertViewString.clear();
    openAlert.reset();
    if (index == 0) return;  // "Cancel"
    auto e = entryAt(alert.tag());
    if (!e) return;
    if (tag == "playordownload" || tag == "playordownloadsymbolic") {
        bool link = tag == "playordownloadsymbolic";
        auto location = locationOfFile(*e, link);
        if (index == 1) download(location, e->size);
        else if (index == 2) play(location, e->size);
        else if (index == 3) copyURL(location, link);
    } else if (tag == "playallordownloadall") {
        auto location = folderLocation(*e);
        if (index == 1) getAllMediaFilesForPlay(location);
        else if (index == 2) getAllMediaFilesForDownload(location);
    }
}

// ---------------------------------------------------------------------------------------------
// Toolbar.

void listViewController::gotoServerList() {
    auto* nav = navigationController();
    if (!nav) return;
    for (const auto& screen : nav->viewControllers()) {
        if (screen->className() == "ftpServerPathViewController") {
            nav->popToViewController(screen.get(), true);
            return;
        }
    }
    nav->popToRootViewControllerAnimated(true);
}

void listViewController::linkToDownloadList() {
    if (!nextController) nextController = FTPDownloadViewController::shared();
    if (auto* nav = navigationController()) nav->pushViewController(nextController, true);
}

// ---------------------------------------------------------------------------------------------
// Walks: every folder below one, sub-folders first, then the folder's own files, by name; links
// count as files and are not followed. The walk runs off the main loop and is bounded (depth,
// folders, files, time); "." and ".." are never listed.

void listViewController::getAllMediaFilesForPlay(const std::string& location) {
    auto where = ftp::Location::parse(location);
    auto fs = where ? adapter() : nullptr;
    if (!fs || playList) return;
    playList = true;
    remote::WalkOptions options;
    options.order = [](const RemoteEntry& a, const RemoteEntry& b) {
        return kit::text::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    };
    options.takeFile = [](const RemoteEntry& e) { return isPowerPlayerSupport(e.name); };
    auto weak = kit::weak(this);
    walk = remote::CollectingWalk::start(fs, where->rawPath, options, [weak](remote::WalkResult result) {
        if (auto self = weak.lock()) self->walked(true, std::move(result));
    });
}

void listViewController::getAllMediaFilesForDownload(const std::string& location) {
    auto where = ftp::Location::parse(location);
    auto fs = where ? adapter() : nullptr;
    if (!fs || playList) return;
    playList = true;
    showOverlay(true);
    remote::WalkOptions options;
    options.order = [](const RemoteEntry& a, const RemoteEntry& b) {
        return kit::text::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    };
    options.takeFile = [](const RemoteEntry& e) { return isDownloadSupport(e.name); };
    auto weak = kit::weak(this);
    walk = remote::CollectingWalk::start(fs, where->rawPath, options, [weak](remote::WalkResult result) {
        if (auto self = weak.lock()) self->walked(false, std::move(result));
    });
}

void listViewController::walked(bool forPlay, remote::WalkResult result) {
    walk.reset();
    auto here = ftp::Location::parse(url);
    std::string server = here ? here->serverPart() : std::string();
    if (forPlay) {
        remote::PlayAllPlaylist list;
        for (const auto& f : result.files) {
            auto u = playURL(server + kit::url::escapeBytes(f.path, true), f.entry.size);
            if (u) list.add(f.entry.name, *u);
        }
        if (list.empty()) {
            playList = false;
            warn("There is no media files for playing online in this directory");
            return;
        }
        auto path = list.write("FTP", fileName);
        if (path) {
            playlistPath = *path;
            openMovieView(*path, true);
        }
        playList = false;
        return;
    }
    bool any = false;
    for (const auto& f : result.files) {
        DownloadDelegate worker("ftp://" + server + kit::url::escapeBytes(f.path, true), user, pass, encoding.value_or("UTF-8"));
        worker.setPassiveModeString(passiveMode);
        worker.setCfSize(f.entry.size);
        any = worker.start() || any;
    }
    showOverlay(false);
    playList = false;
    if (any) postToast("Added to Downloading List");
    else warn("There is no media files for downloading in this directory");
}

void listViewController::showOverlay(bool shown) {
    auto* window = isViewLoaded() ? view()->window() : nullptr;
    if (shown && !overlay && window) {
        overlay = kit::ProgressHUD::showHUDAddedTo(window, true);
        overlay->setDimBackground(true);
        overlay->setLabelText(localized("Please wait..."));
    } else if (!shown && overlay) {
        overlay->hide(true);
        overlay.reset();
    }
}
