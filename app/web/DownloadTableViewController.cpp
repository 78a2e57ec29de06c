#include "app/web/DownloadTableViewController.h"

#include "app/remote/LocalNames.h"
#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HTTPRemoteFiles.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Toolbar.h"

namespace {

using kit::localized;

constexpr const char* kURL = "URL";
constexpr const char* kFilename = "Filename";
constexpr const char* kIsFailed = "isFailed";
// The keychain items of the logins of waiting entries, by the entry's stored URL.
constexpr const char* kLoginUserService = "URL download user";
constexpr const char* kLoginPasswordService = "URL download password";
constexpr double kMiB = 1048576.0;

std::shared_ptr<DownloadTableViewController>& slot() {
    static std::shared_ptr<DownloadTableViewController> shared;
    return shared;
}

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

std::string downloadFolder() { return DocumentDirectory::currentDocumentDirectory() + "/Download"; }

// Toasts about the queue come half a second after the action.
void toastLater(const std::string& message) {
    kit::Timer::scheduled(0.5, false, [message](kit::Timer&) { kit::Toast::showText(message); });
}

// A plain name as a "Filename", which is read with its escapes removed once.
std::string escapedPercent(const std::string& name) { return kit::text::replaceAll(name, "%", "%25"); }

kit::Value entryFor(const std::string& url, const std::string& filename, bool failed) {
    return kit::Value::dictionary({{kIsFailed, kit::Value(failed)}, {kURL, kit::Value(url)}, {kFilename, kit::Value(filename)}});
}

// Scheme, host and port, the server a login belongs to.
std::optional<std::string> serverOf(const std::string& url) {
    auto parsed = kit::URL::parse(url);
    if (!parsed || parsed->host().empty()) return std::nullopt;
    auto scheme = kit::text::lowercaseASCII(parsed->scheme());
    int port = parsed->port().value_or(scheme == "https" ? 443 : 80);
    return scheme + "://" + kit::text::lowercaseASCII(parsed->host()) + ":" + std::to_string(port);
}

}  // namespace

std::shared_ptr<DownloadTableViewController> DownloadTableViewController::sharedInstance() {
    if (!slot()) slot() = std::make_shared<DownloadTableViewController>();
    return slot();
}

bool DownloadTableViewController::sharedInstanceExist() { return slot() != nullptr; }

void DownloadTableViewController::discardSharedInstance() { slot().reset(); }

void DownloadTableViewController::queueDownload(const std::string& url, const std::string& name,
                                                std::optional<Login> login, bool partOfFolder) {
    auto manager = sharedInstance();
    manager->setDirDownload(partOfFolder);
    manager->addDownloaddownItem(kit::Value::dictionary({{kURL, kit::Value(url)}, {kFilename, kit::Value(escapedPercent(name))}}),
                                 std::move(login));
}

DownloadTableViewController::DownloadTableViewController()
    : remote::DownloadQueueViewController([this] {
          remote::DownloadQueue::Config c;
          c.pendingKey = kPendingKey;
          c.finishedKey = kFinishedKey;
          c.maxRunning = 1;
          // An entry is tried again at once after a failure and gives up after 11 in a row.
          c.attempts = 11;
          c.retryDelay = 0;
          c.failedWaitBehind = true;
          c.naming.partialSuffix = kPartialSuffix;
          c.naming.numbered = [](long n, const std::string& name) { return std::to_string(n + 1) + " " + name; };
          c.filesFor = [this](const remote::DownloadItem& item) { return filesFor(item); };
          c.storedEntry = [](const remote::DownloadItem& item) {
              return entryFor(text(item.entry[kURL]), text(item.entry[kFilename]), item.failed);
          };
          c.restoreEntry = [this](const kit::Value& v) { return restoreEntry(v); };
          // The whole entry moves to the finished list, named as the file was saved.
          c.finishedEntry = [](const remote::DownloadItem& item, const std::string& saved) {
              auto filename = text(item.entry[kFilename]);
              if (onDiskName(filename) != saved) filename = escapedPercent(saved);
              return entryFor(text(item.entry[kURL]), filename, false);
          };
          return c;
      }()) {
    kit::FileManager::createDirectory(downloadFolder(), true);
    // A password left in the settings store by an older version goes: logins live in the keychain.
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey("Password").isNull()) defaults.removeObjectForKey("Password");
    // A queue left from an earlier run goes on, each partial file from where it stopped.
    restoreLists();
    startDownload();
}

DownloadTableViewController::~DownloadTableViewController() = default;

// ---------------------------------------------------------------------------------------------
// The queue.

std::string DownloadTableViewController::onDiskName(const std::string& filename) {
    return remote::safeLocalName(kit::text::utf8OrLatin1(kit::url::percentUnescapeBytes(filename)));
}

std::optional<std::string> DownloadTableViewController::requestURLFor(const std::string& url) {
    if (url.find("youtube") == std::string::npos) return url;
    // A video page's address carries the file's own address after "http://", up to "&quality".
    auto start = url.find("http://");
    if (start == std::string::npos || start + 7 >= url.size()) return std::nullopt;
    auto rest = url.substr(start + 7);
    return "http://" + rest.substr(0, rest.find("&quality"));
}

std::shared_ptr<kit::net::RemoteFileSystem> DownloadTableViewController::filesFor(const remote::DownloadItem& item) {
    if (item.path.empty()) return nullptr;  // no URL could be formed: the attempt fails
    kit::net::HTTPRemoteFiles::Options options;
    options.wholeFileWhenRangeIgnored = true;
    auto stored = text(item.entry[kURL]);
    auto login = logins.find(stored);
    // The login goes to its own server only (not to another one a "youtube" address names).
    if (login != logins.end() && serverOf(stored) && serverOf(stored) == serverOf(item.path)) {
        options.user = login->second.user;
        options.password = login->second.password;
    }
    return std::make_shared<kit::net::HTTPRemoteFiles>(std::move(options));
}

std::optional<remote::DownloadItem> DownloadTableViewController::restoreEntry(const kit::Value& stored) {
    if (!stored.isDictionary()) return std::nullopt;
    auto url = text(stored[kURL]);
    auto filename = text(stored[kFilename]);
    if (url.empty() || filename.empty()) return std::nullopt;
    auto user = kit::Keychain::get(kLoginUserService, url);
    auto password = kit::Keychain::get(kLoginPasswordService, url);
    if (user || password) logins[url] = Login{user.value_or(""), password.value_or("")};
    remote::DownloadItem item;
    item.failed = stored[kIsFailed].boolean() || stored[kIsFailed].toInteger() != 0;
    item.entry = entryFor(url, filename, item.failed);
    item.path = requestURLFor(url).value_or("");
    item.name = onDiskName(filename);
    return item;
}

bool DownloadTableViewController::nameIsFree(const std::string& filename) const {
    auto name = onDiskName(filename);
    auto path = downloadFolder() + "/" + name;
    if (kit::FileManager::attributesOfItem(path) || kit::FileManager::attributesOfItem(path + kPartialSuffix)) return false;
    for (std::size_t i = 0; i < queue().pendingCount(); ++i)
        if (queue().pendingItem(i).name == name) return false;
    return true;
}

std::string DownloadTableViewController::freeName(const std::string& filename) const {
    if (nameIsFree(filename)) return filename;
    for (long n = 2; n < 100000; ++n) {
        auto candidate = std::to_string(n) + " " + filename;
        if (nameIsFree(candidate)) return candidate;
    }
    return filename;
}

void DownloadTableViewController::keepLogin(const std::string& storedURL, const Login& login) {
    logins[storedURL] = login;
    kit::Keychain::set(kLoginUserService, storedURL, login.user);
    kit::Keychain::set(kLoginPasswordService, storedURL, login.password);
}

void DownloadTableViewController::addDownloaddownItem(const kit::Value& item, std::optional<Login> login) {
    restoreLists();
    std::string url = item.isDictionary() ? text(item[kURL]) : std::string();
    // A user name and password written into the URL leave it: the stored URL never holds one.
    if (auto parsed = kit::URL::parse(url); parsed && (!parsed->user().empty() || !parsed->password().empty())) {
        if (!login)
            login = Login{kit::url::percentUnescape(parsed->user()).value_or(parsed->user()),
                          kit::url::percentUnescape(parsed->password()).value_or(parsed->password())};
        url = parsed->withoutCredentials();
    }
    bool refused = url.empty();
    for (std::size_t i = 0; i < queue().pendingCount() && !refused; ++i)
        refused = text(queue().pendingItem(i).entry[kURL]) == url;
    if (refused) {
        toastLater(localized("Already in Downloading List"));
        return;
    }
    auto filename = item.isDictionary() ? text(item[kFilename]) : std::string();
    if (filename.empty()) filename = kit::net::remote::lastComponent(url.substr(0, url.find('?')));
    filename = freeName(filename);
    remote::DownloadItem entry;
    entry.entry = entryFor(url, filename, false);
    entry.path = requestURLFor(url).value_or("");
    entry.name = onDiskName(filename);
    addDownloadItem(std::move(entry));
    // Kept once the entry waits (a change of the queue forgets the logins of entries not in it).
    if (login && (!login->user.empty() || !login->password.empty())) keepLogin(url, *login);
    if (!dirDownload) toastLater(localized("Added to Downloading List"));
    startDownload();
}

void DownloadTableViewController::downloadFile(const std::string& url) {
    auto name = kit::text::split(url.substr(0, url.find('?')), "/").back();
    addDownloaddownItem(kit::Value::dictionary({{kURL, kit::Value(url)}, {kFilename, kit::Value(name)}}));
}

void DownloadTableViewController::pendingChanged() {
    // Logins of entries that left the queue (finished, deleted, cleared) are forgotten.
    for (auto it = logins.begin(); it != logins.end();) {
        bool waiting = false;
        for (std::size_t i = 0; i < queue().pendingCount() && !waiting; ++i)
            waiting = text(queue().pendingItem(i).entry[kURL]) == it->first;
        if (waiting) {
            ++it;
            continue;
        }
        kit::Keychain::remove(kLoginUserService, it->first);
        kit::Keychain::remove(kLoginPasswordService, it->first);
        it = logins.erase(it);
    }
}

void DownloadTableViewController::downloadFinished(const remote::DownloadItem&, const std::string& savedName) {
    kit::Toast::showText(kit::text::format("%@ %@", savedName, localized("Download Completed")));
}

kit::Value DownloadTableViewController::downloadingArray() const {
    kit::Value list = kit::Value::array();
    for (std::size_t i = 0; i < queue().pendingCount(); ++i) {
        const auto& item = queue().pendingItem(i);
        list.push_back(entryFor(text(item.entry[kURL]), text(item.entry[kFilename]), item.failed));
    }
    return list;
}

kit::Value DownloadTableViewController::downloadedArray() const { return kit::Value(kit::Value::Array(queue().finished())); }

void DownloadTableViewController::retryAll() {
    queue().retryAll();
    startDownload();
    toastLater(localized("Added to Downloading List"));
}

// ---------------------------------------------------------------------------------------------
// The screen.

void DownloadTableViewController::viewDidLoad() {
    remote::DownloadQueueViewController::viewDidLoad();
    dirDownload = false;
    setTitle(localized("Download"));
    navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withTitle(
        localized("Back"), kit::BarButtonItemStyle::Bordered, this, &DownloadTableViewController::cancelViewDownload));
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        localized("Goto Download Folder"), kit::BarButtonItemStyle::Bordered,
        static_cast<remote::DownloadQueueViewController*>(this), &remote::DownloadQueueViewController::gotoDownloadFolder));
    toolbar()->setItems({
        kit::BarButtonItem::withTitle(localized("Clear"), kit::BarButtonItemStyle::Bordered,
                                      static_cast<remote::DownloadQueueViewController*>(this),
                                      &remote::DownloadQueueViewController::clearDownloadList),
        kit::BarButtonItem::flexibleSpace(),
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Add, this,
                                           &DownloadTableViewController::addDownloadToList),
    });
}

void DownloadTableViewController::cancelViewDownload() {
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void DownloadTableViewController::addDownloadToList() {
    addAlert = std::make_shared<kit::AlertView>(localized("Add URL to Downloading List"), std::nullopt, this,
                                                localized("Cancel"), std::vector<std::string>{localized("OK")});
    addAlert->setAlertViewStyle(kit::AlertViewStyle::PlainTextInput);
    if (auto field = addAlert->textFieldAtIndex(0)) {
        field->setPlaceholder(localized("URL"));
        field->setReturnKeyType(kit::ReturnKeyType::Done);
        field->setAutocorrectionType(kit::TextAutocorrectionType::No);
        field->setBorderStyle(kit::TextBorderStyle::RoundedRect);
    }
    addAlert->show();
}

void DownloadTableViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    if (&alert != addAlert.get()) {
        remote::DownloadQueueViewController::alertViewClickedButtonAtIndex(alert, index);
        return;
    }
    auto field = alert.textFieldAtIndex(0);
    std::string typed = field ? field->text() : std::string();
    addAlert.reset();
    if (index != 1 || typed.empty()) return;
    if (typed.find(' ') != std::string::npos) typed = kit::url::escapeURL(typed);
    downloadFile(typed);
}

std::string DownloadTableViewController::progressDetail(double received, double total, double kbPerSecond) {
    if (total <= 0) return "0.0/0.0 MB  0.0%  0.0KB/s";
    bool mb = total >= kMiB;
    double unit = mb ? kMiB : 1024.0;
    return kit::text::format(mb ? "%.1f/%.1f MB  %.1f%%  %.1fKB/s" : "%.1f/%.1f KB  %.1f%%  %.1fKB/s", received / unit,
                             total / unit, 100.0 * received / total, kbPerSecond);
}

std::string DownloadTableViewController::pendingDetail(std::size_t row, const remote::DownloadQueue::Progress& p,
                                                       double speed) const {
    if (p.state == remote::DownloadQueue::State::Failed) return localized("Download Failed");
    if (row != 0) return "0.0/0.0 MB";
    return progressDetail(static_cast<double>(p.done), static_cast<double>(p.total.value_or(0)), speed / 1024.0);
}

std::string DownloadTableViewController::finishedName(std::size_t row) const {
    return onDiskName(text(queue().finished().at(row)[kFilename]));
}

std::string DownloadTableViewController::finishedDetail(std::size_t row) const {
    auto a = kit::FileManager::attributesOfItem(downloadFolder() + "/" + finishedName(row));
    if (!a || a->size == 0) return " ";
    auto size = static_cast<double>(a->size);
    auto date = kit::DateFormatter::defaultDescription(a->modificationDate).substr(0, 19);
    return size >= kMiB ? kit::text::format("%.1f MB  %@", size / kMiB, date)
                        : kit::text::format("%.1f KB  %@", size / 1024.0, date);
}

void DownloadTableViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    currentIndex = ip.row;
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section != 0 || row >= queue().pendingCount() || !queue().pendingItem(row).failed) {
        remote::DownloadQueueViewController::tableViewDidSelectRowAtIndexPath(table, ip);
        return;
    }
    failedSheet = std::make_shared<kit::ActionSheet>(
        std::nullopt, this, localized("Cancel"), localized("Delete"),
        std::vector<std::string>{localized("Retry"), localized("Retry All"), localized("Clear downloading list")});
    failedSheet->setTag(ip.row);
    failedSheet->showFromRectInViewAnimated(table.rectForRowAtIndexPath(ip), &table, true);
    table.deselectRowAtIndexPath(ip, true);
}

void DownloadTableViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int index) {
    if (&sheet != failedSheet.get()) {
        remote::DownloadQueueViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    auto row = static_cast<std::size_t>(sheet.tag());
    failedSheet.reset();
    if (index == sheet.cancelButtonIndex() || row >= queue().pendingCount()) return;
    switch (index) {
        case 0: queue().removePending(row); break;
        case 1:
            queue().retry(row);
            toastLater(localized("Added to Downloading List"));
            startDownload();
            break;
        case 2: retryAll(); break;
        case 3: confirmClearDownloadingList(); break;
        default: break;
    }
}

void DownloadTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                               kit::TableViewCellEditingStyle style,
                                                                               kit::IndexPath ip) {
    // A finished row swiped away takes its file with it.
    if (style == kit::TableViewCellEditingStyle::Delete && ip.section == 1)
        if (auto path = finishedPath(static_cast<std::size_t>(ip.row))) kit::FileManager::removeItem(*path);
    remote::DownloadQueueViewController::tableViewCommitEditingStyleForRowAtIndexPath(table, style, ip);
}
