#include "app/afp/DownAFPFileViewController.h"

#include "app/afp/AFPAsyncFileResponse.h"
#include "app/afp/ListAFPFileViewController.h"
#include "app/settings/ServerCredentials.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/URL.h"
#include "lib/afp/AFPRemoteFiles.h"

namespace {

std::shared_ptr<DownAFPFileViewController>& instance() {
    static std::shared_ptr<DownAFPFileViewController> screen;
    return screen;
}

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

// The keychain item of a pending file's password: its server, user and path, never the password.
std::string keychainAccount(const kit::Value& entry) {
    return credentials::account(DownAFPFileViewController::kPendingKey,
                                text(entry["serverString"]) + "\n" + text(entry["userNameString"]) + "\n/" +
                                    text(entry["volumeName"]) + text(entry["filePathString"]));
}

}  // namespace

bool DownAFPFileViewController::sharedInstanceExist() { return instance() != nullptr; }

DownAFPFileViewController* DownAFPFileViewController::sharedInstance() { return shared().get(); }

std::shared_ptr<DownAFPFileViewController> DownAFPFileViewController::shared() {
    if (!instance()) instance() = std::make_shared<DownAFPFileViewController>();
    return instance();
}

DownAFPFileViewController::DownAFPFileViewController()
    : remote::DownloadQueueViewController([this] {
          auto c = shareQueueConfig(kPendingKey, kFinishedKey);
          c.filesFor = [this](const remote::DownloadItem& item) -> std::shared_ptr<kit::net::RemoteFileSystem> {
              return filesFor(item);
          };
          c.storedEntry = [this](const remote::DownloadItem& item) { return storedEntry(item); };
          c.restoreEntry = [this](const kit::Value& v) { return restoreEntry(v); };
          return c;
      }()) {}

bool DownAFPFileViewController::isDownloading() const { return remote::DownloadQueueViewController::isDownloading(); }

std::string DownAFPFileViewController::urlWithoutLogin(const std::string& url) {
    if (url.rfind("afp://", 0) != 0) return url;
    auto at = url.find('@');
    auto slash = url.find('/', 6);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return url;
    return "afp://" + url.substr(at + 1);
}

std::optional<remote::DownloadItem> DownAFPFileViewController::itemForEntry(const kit::Value& entry) {
    if (!entry.isDictionary()) return std::nullopt;
    auto volume = text(entry["volumeName"]);
    auto path = text(entry["filePathString"]);
    if (volume.empty() || path.empty() || !ListAFPFileViewController::serverAddress(text(entry["serverString"])))
        return std::nullopt;
    remote::DownloadItem item;
    item.entry = entry;
    item.path = "/" + volume + (path.front() == '/' ? path : "/" + path);
    auto where = afp::AFPRemoteFiles::locate(item.path);
    if (!where || where->names.empty()) return std::nullopt;
    item.name = entry["fileNameString"].toText().value_or(kit::net::remote::lastComponent(path));
    if (entry["fileSizeNumber"].isNumber()) item.size = static_cast<std::uint64_t>(entry["fileSizeNumber"].toInteger());
    return item;
}

std::shared_ptr<afp::AFPRemoteFiles> DownAFPFileViewController::filesFor(const remote::DownloadItem& item) {
    auto address = ListAFPFileViewController::serverAddress(text(item.entry["serverString"]));
    if (!address) return nullptr;
    auto user = AFPAsyncFileResponse::loginText(text(item.entry["userNameString"]));
    auto password = AFPAsyncFileResponse::loginText(text(item.entry["passWordString"]));
    // One adapter per server and login; each uses the session of its own server and user.
    auto key = address->first + "\n" + std::to_string(address->second) + "\n" + user + "\n" + password;
    auto& files = servers[key];
    if (!files) files = std::make_shared<afp::AFPRemoteFiles>(address->first, address->second, user, password);
    return files;
}

kit::Value DownAFPFileViewController::storedEntry(const remote::DownloadItem& item) {
    auto stored = item.entry;
    auto password = text(item.entry["passWordString"]);
    stored.erase("passWordString");
    stored["curDir"] = kit::Value(urlWithoutLogin(text(item.entry["curDir"])));
    if (!password.empty()) {
        auto account = keychainAccount(item.entry);
        kit::Keychain::set(credentials::kService, account, password);
        keptPasswords.insert(account);
    }
    return stored;
}

std::optional<remote::DownloadItem> DownAFPFileViewController::restoreEntry(const kit::Value& stored) {
    if (!stored.isDictionary()) return std::nullopt;
    auto entry = stored;
    if (!entry.contains("passWordString")) {
        auto account = keychainAccount(stored);
        auto password = kit::Keychain::get(credentials::kService, account);
        entry["passWordString"] = kit::Value(password.value_or(""));
        if (password) keptPasswords.insert(account);
        auto curDir = text(stored["curDir"]);
        if (curDir.rfind("afp://", 0) == 0 && curDir.find('@') == std::string::npos)
            entry["curDir"] = kit::Value("afp://" + text(stored["userNameString"]) + ":" + password.value_or("") + "@" +
                                         curDir.substr(6));
    }
    return itemForEntry(entry);
}

void DownAFPFileViewController::pendingChanged() {
    std::set<std::string> pending;
    for (std::size_t i = 0; i < queue().pendingCount(); ++i) pending.insert(keychainAccount(queue().pendingItem(i).entry));
    for (auto it = keptPasswords.begin(); it != keptPasswords.end();) {
        if (pending.count(*it)) {
            ++it;
        } else {
            kit::Keychain::remove(credentials::kService, *it);
            it = keptPasswords.erase(it);
        }
    }
}

kit::Value DownAFPFileViewController::downloadingArray() const {
    kit::Value list = kit::Value::array();
    for (std::size_t i = 0; i < queue().pendingCount(); ++i) list.push_back(queue().pendingItem(i).entry);
    return list;
}

bool DownAFPFileViewController::isEntryPending(const kit::Value& entry) const {
    for (std::size_t i = 0; i < queue().pendingCount(); ++i)
        if (queue().pendingItem(i).entry == entry) return true;
    return false;
}

void DownAFPFileViewController::addDownladFile(const kit::Value& entry) {
    auto item = itemForEntry(entry);
    if (!item) return;
    // Appended: what was pending stays pending (nothing is dropped or marked done unread).
    addDownloadItem(std::move(*item));
    startDownload();
}

void DownAFPFileViewController::setDownloadingArray(const kit::Value& entries) {
    restoreLists();
    std::vector<remote::DownloadItem> items;
    for (const auto& e : entries.arr())
        if (auto item = itemForEntry(e)) items.push_back(std::move(*item));
    queue().replacePending(std::move(items));
}
