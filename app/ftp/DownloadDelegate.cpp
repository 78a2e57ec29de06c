#include "app/ftp/DownloadDelegate.h"

#include <cmath>

#include "app/ftp/FTPDownloadViewController.h"
#include "app/ftp/FTPServerAccess.h"
#include "app/ftp/FTPTextEncoding.h"
#include "kit/foundation/Text.h"
#include "kit/net/FTPRemoteFiles.h"
#include "kit/foundation/URL.h"

namespace {

std::string field(const kit::Value& entry, std::size_t i) {
    return entry.isArray() && entry.size() > i ? entry[i].toText().value_or("") : std::string();
}

}  // namespace

DownloadDelegate::DownloadDelegate(std::string serverPath, std::string userName, std::string passWord,
                                   std::optional<std::string> ftpEncodingString)
    : serverPath(std::move(serverPath)), userName(std::move(userName)), passWord(std::move(passWord)),
      ftpEncodingString(ftpEncodingString.value_or("UTF-8")) {}

kit::Value DownloadDelegate::entry() const {
    // An anonymous entry carries no password.
    kit::Value size = cfSize ? kit::Value(static_cast<std::int64_t>(*cfSize)) : kit::Value(std::int64_t{0});
    return kit::Value::array({serverPath, userName, userName.empty() ? std::string() : passWord, size,
                              ftpEncodingString, passiveModeString});
}

bool DownloadDelegate::start() {
    auto i = item();
    if (!i) return false;
    auto queue = FTPDownloadViewController::shared();
    queue->addDownloadItem(std::move(*i));
    // Every queued file starts at once (up to the queue's limit, the others as places free up).
    if (queue->queue().isActive()) queue->queue().runWaiting();
    else queue->startDownload();
    return true;
}

std::string DownloadDelegate::localName(const std::string& url, const std::string& encodingName) {
    auto location = ftp::Location::parse(url);
    std::string last = location ? kit::net::remote::lastComponent(location->rawPath) : std::string();
    // The URL's own text of the last component, so that a literal "+" is read as a blank.
    auto slash = url.find_last_of('/');
    std::string escaped = slash == std::string::npos ? url : url.substr(slash + 1);
    if (escaped.empty()) return ftp::decodeName(last, encodingName);
    return ftp::decodeName(kit::url::unescapeBytes(kit::text::replaceAll(escaped, "+", " ")), encodingName);
}

std::optional<remote::DownloadItem> DownloadDelegate::itemForEntry(const kit::Value& entry) {
    auto url = field(entry, kURL);
    if (!kit::text::hasPrefix(url, "ftp://")) return std::nullopt;
    auto location = ftp::Location::parse(url);
    if (!location || location->rawPath.empty() || location->rawPath.back() == '/') return std::nullopt;
    remote::DownloadItem i;
    i.entry = entry;
    i.path = location->rawPath;
    auto encoding = field(entry, kEncoding);
    i.name = localName(url, encoding.empty() ? "UTF-8" : encoding);
    if (entry.isArray() && entry.size() > kSize && entry[kSize].isNumber() && entry[kSize].toInteger() > 0)
        i.size = static_cast<std::uint64_t>(entry[kSize].toInteger());
    return i;
}

std::shared_ptr<kit::net::RemoteFileSystem> DownloadDelegate::filesForEntry(const kit::Value& entry) {
    auto location = ftp::Location::parse(field(entry, kURL));
    if (!location) return nullptr;
    auto user = field(entry, kUser);
    auto key = field(entry, kPassiveMode);
    auto encoding = field(entry, kEncoding);
    return ftp::filesFor(*location, user, user.empty() ? std::string() : field(entry, kPassword),
                         key.empty() || ftp::isPassive(key), encoding.empty() ? "UTF-8" : encoding);
}

std::string DownloadDelegate::strStatus(const remote::DownloadQueue::Progress& p) {
    using S = remote::DownloadQueue::State;
    using K = kit::net::RemoteError::Kind;
    if (p.state == S::Failed) {
        if (p.error.kind == K::Timeout) return "Network read error";
        if (p.error.kind == K::Failed && kit::text::containsCaseInsensitive(p.error.message, "partial file"))
            return "File write error";
        return "Stream open error";
    }
    if (p.state == S::Waiting && p.done == 0) return " ";
    std::uint64_t total = p.total.value_or(0);
    if (total == 0) return " ";
    float percent = static_cast<float>(p.done) / static_cast<float>(total) * 100.0f;
    return kit::text::format("%llu/%llu           %.1f%%", p.done, total, static_cast<double>(percent));
}

std::string DownloadDelegate::stringForNumberAsUnits(double value, const std::string& units) {
    double fraction = value - std::floor(value);
    if (fraction < 0.1 || fraction > 0.9) return kit::text::format("%.0f %@", value, units);
    return kit::text::format("%.1f %@", value, units);
}

std::string DownloadDelegate::stringForFileSize(std::uint64_t size) {
    double s = static_cast<double>(size);
    if (size == 1) return "1 byte";
    if (size < 1024) return kit::text::format("%llu bytes", size);
    if (s < 0.1 * 1024 * 1024) return stringForNumberAsUnits(s / 1024.0, "KB");
    if (s < 0.1 * 1024 * 1024 * 1024) return stringForNumberAsUnits(s / (1024.0 * 1024.0), "MB");
    return stringForNumberAsUnits(s / (1024.0 * 1024.0 * 1024.0), "GB");
}
