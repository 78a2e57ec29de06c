#include "app/ftp/FTPDownloadViewController.h"

#include "app/ftp/DownloadDelegate.h"
#include "app/settings/ServerCredentials.h"
#include "kit/foundation/Keychain.h"

namespace {

std::shared_ptr<FTPDownloadViewController>& instance() {
    static std::shared_ptr<FTPDownloadViewController> screen;
    return screen;
}

std::string item(const kit::Value& entry, std::size_t i) {
    return entry.isArray() && entry.size() > i ? entry[i].toText().value_or("") : std::string();
}

// The keychain item of a pending entry's password: its URL and user name.
std::string loginAccount(const kit::Value& entry) {
    return credentials::account(FTPDownloadViewController::kPendingKey,
                                item(entry, DownloadDelegate::kUser) + "\n" + item(entry, DownloadDelegate::kURL));
}

}  // namespace

bool FTPDownloadViewController::sharedInstanceExist() { return instance() != nullptr; }

void FTPDownloadViewController::forgetShared() { instance().reset(); }

std::shared_ptr<FTPDownloadViewController> FTPDownloadViewController::shared() {
    if (!instance()) instance() = std::make_shared<FTPDownloadViewController>();
    return instance();
}

FTPDownloadViewController::FTPDownloadViewController()
    : remote::DownloadQueueViewController([this] {
          remote::DownloadQueue::Config c;
          c.pendingKey = kPendingKey;
          c.finishedKey = kFinishedKey;
          c.maxRunning = kRunningAtOnce;
          c.attempts = 3;
          c.filesFor = [this](const remote::DownloadItem& i) { return filesFor(i); };
          c.storedEntry = [this](const remote::DownloadItem& i) { return storedEntry(i); };
          c.restoreEntry = [this](const kit::Value& v) { return restoreEntry(v); };
          // [the name the file was saved under, its size text].
          c.finishedEntry = [](const remote::DownloadItem& i, const std::string& saved) {
              return kit::Value::array({saved, DownloadDelegate::stringForFileSize(i.size.value_or(0))});
          };
          return c;
      }()) {}

void FTPDownloadViewController::restoreAndRun() {
    restoreLists();
    startDownload();
}

std::shared_ptr<kit::net::RemoteFileSystem> FTPDownloadViewController::filesFor(const remote::DownloadItem& i) {
    const auto& e = i.entry;
    auto key = item(e, DownloadDelegate::kURL).substr(0, item(e, DownloadDelegate::kURL).find('/', 6)) + "\n" +
               item(e, DownloadDelegate::kUser) + "\n" + item(e, DownloadDelegate::kPassword) + "\n" +
               item(e, DownloadDelegate::kEncoding) + "\n" + item(e, DownloadDelegate::kPassiveMode);
    auto& files = servers[key];
    if (!files) files = DownloadDelegate::filesForEntry(e);
    return files;
}

kit::Value FTPDownloadViewController::storedEntry(const remote::DownloadItem& i) {
    auto stored = i.entry;
    if (!stored.isArray() || stored.size() <= DownloadDelegate::kPassword) return stored;
    auto password = item(stored, DownloadDelegate::kPassword);
    if (!password.empty()) {
        kit::Keychain::set(credentials::kService, loginAccount(stored), password);
        keptLogins.insert(loginAccount(stored));
    }
    stored.arr()[DownloadDelegate::kPassword] = kit::Value("");
    return stored;
}

std::optional<remote::DownloadItem> FTPDownloadViewController::restoreEntry(const kit::Value& stored) {
    if (!stored.isArray() || stored.size() <= DownloadDelegate::kPassword) return std::nullopt;
    auto entry = stored;
    if (!item(entry, DownloadDelegate::kUser).empty() && item(entry, DownloadDelegate::kPassword).empty()) {
        if (auto password = kit::Keychain::get(credentials::kService, loginAccount(entry))) {
            entry.arr()[DownloadDelegate::kPassword] = kit::Value(*password);
            keptLogins.insert(loginAccount(entry));
        }
    }
    return DownloadDelegate::itemForEntry(entry);
}

void FTPDownloadViewController::pendingChanged() {
    std::set<std::string> pending;
    for (std::size_t i = 0; i < queue().pendingCount(); ++i) pending.insert(loginAccount(queue().pendingItem(i).entry));
    for (auto it = keptLogins.begin(); it != keptLogins.end();) {
        if (pending.count(*it)) {
            ++it;
        } else {
            kit::Keychain::remove(credentials::kService, *it);
            it = keptLogins.erase(it);
        }
    }
}

std::string FTPDownloadViewController::pendingDetail(std::size_t, const remote::DownloadQueue::Progress& p, double) const {
    return DownloadDelegate::strStatus(p);
}

std::string FTPDownloadViewController::finishedName(std::size_t row) const {
    return row < queue().finished().size() ? item(queue().finished()[row], 0) : std::string();
}

std::string FTPDownloadViewController::finishedDetail(std::size_t row) const {
    return row < queue().finished().size() ? item(queue().finished()[row], 1) : std::string();
}
