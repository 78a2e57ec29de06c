#include "kit/net/FTPRemoteFiles.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "kit/foundation/Text.h"
#include "kit/net/CurlTransfer.h"

namespace kit::net {

namespace {

using detail::CurlTransfer;
using K = RemoteError::Kind;
constexpr std::size_t kMaxListing = 64u << 20;

bool unsafeInCommand(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

std::string decodeDefault(std::string_view raw) { return text::utf8OrLatin1(raw); }

// Every byte of a path except letters, digits, "-._~" and "/" escaped, so that libcurl, which
// decodes the path, gets back exactly the server's bytes.
std::string escapePath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int monthOf(std::string_view s) {
    static const std::array<const char*, 12> names{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3) return -1;
    auto l = text::lowercaseASCII(s);
    for (int i = 0; i < 12; ++i)
        if (l == names[static_cast<std::size_t>(i)]) return i;
    return -1;
}

bool allDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

struct Token {
    std::string_view text;
    std::size_t end;  // offset just past it in the line
};

std::vector<Token> tokens(std::string_view line, std::size_t max) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size() && out.size() < max) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        auto start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        out.push_back({line.substr(start, i - start), i});
    }
    return out;
}

// "drwxr-xr-x 2 owner group 4096 Jan 15 10:30 name", with or without the group, and links as
// "name -> target".
std::optional<RemoteEntry> parseUnixLine(std::string_view line) {
    if (line.size() < 10 || std::string_view("-dlcbps").find(line[0]) == std::string_view::npos) return std::nullopt;
    auto t = tokens(line, 9);
    // The date is three fields: month, day, and time or year; the size comes just before it.
    for (std::size_t m = 2; m + 2 < t.size(); ++m) {
        int month = monthOf(t[m].text);
        if (month < 0 || !allDigits(t[m + 1].text) || !allDigits(t[m - 1].text)) continue;
        auto when = t[m + 2].text;
        int day = std::atoi(std::string(t[m + 1].text).c_str());
        int year = 0, hour = 0, minute = 0;
        auto colon = when.find(':');
        if (colon != std::string_view::npos) {
            hour = std::atoi(std::string(when.substr(0, colon)).c_str());
            minute = std::atoi(std::string(when.substr(colon + 1)).c_str());
            std::time_t now = std::time(nullptr);
            std::tm nowTm{};
            gmtime_r(&now, &nowTm);
            year = nowTm.tm_year + 1900;
            // A date shown with a time lies within the last six months: it may be last year's.
            if (month > nowTm.tm_mon + 1) --year;
        } else if (allDigits(when)) {
            year = std::atoi(std::string(when).c_str());
        } else {
            continue;
        }
        auto nameStart = t[m + 2].end + 1;
        if (nameStart > line.size()) return std::nullopt;
        RemoteEntry e;
        std::string name(line.substr(nameStart));
        e.size = std::strtoull(std::string(t[m - 1].text).c_str(), nullptr, 10);
        e.date = utc(year, month, day, hour, minute);
        switch (line[0]) {
            case 'd': e.type = RemoteEntry::Type::Folder; break;
            case '-': e.type = RemoteEntry::Type::File; break;
            case 'l': {
                e.type = RemoteEntry::Type::Link;
                auto arrow = name.find(" -> ");
                if (arrow != std::string::npos) {
                    e.linkTarget = name.substr(arrow + 4);
                    name.resize(arrow);
                }
                break;
            }
            default: e.type = RemoteEntry::Type::Other; break;
        }
        e.rawName = std::move(name);
        return e;
    }
    return std::nullopt;
}

// "01-15-24  10:30AM       <DIR>          name" and "01-15-2024  10:30PM  1234 name".
std::optional<RemoteEntry> parseDOSLine(std::string_view line) {
    auto t = tokens(line, 3);
    if (t.size() < 3 || t[0].text.size() < 8 || t[0].text[2] != '-' || t[0].text[5] != '-') return std::nullopt;
    auto d = t[0].text;
    int month = std::atoi(std::string(d.substr(0, 2)).c_str()) - 1;
    int day = std::atoi(std::string(d.substr(3, 2)).c_str());
    int year = std::atoi(std::string(d.substr(6)).c_str());
    if (year < 100) year += year < 70 ? 2000 : 1900;
    auto tm = t[1].text;
    auto colon = tm.find(':');
    if (colon == std::string_view::npos || month < 0 || month > 11) return std::nullopt;
    int hour = std::atoi(std::string(tm.substr(0, colon)).c_str());
    int minute = std::atoi(std::string(tm.substr(colon + 1, 2)).c_str());
    if (text::hasSuffixCaseInsensitive(tm, "PM") && hour < 12) hour += 12;
    if (text::hasSuffixCaseInsensitive(tm, "AM") && hour == 12) hour = 0;
    RemoteEntry e;
    e.date = utc(year, month, day, hour, minute);
    auto sizeOrDir = t[2].text;
    if (sizeOrDir == "<DIR>") {
        e.type = RemoteEntry::Type::Folder;
    } else if (allDigits(sizeOrDir)) {
        e.size = std::strtoull(std::string(sizeOrDir).c_str(), nullptr, 10);
    } else {
        return std::nullopt;
    }
    auto nameStart = t[2].end;
    while (nameStart < line.size() && line[nameStart] == ' ') ++nameStart;
    if (nameStart >= line.size()) return std::nullopt;
    e.rawName = std::string(line.substr(nameStart));
    return e;
}

using detail::CurlRequest;

class FTPReader : public detail::CurlReader {
public:
    using Opener = std::function<std::unique_ptr<CurlRequest>(std::uint64_t offset, RemoteError&)>;
    explicit FTPReader(Opener opener) : opener(std::move(opener)) {}

    bool begin(std::uint64_t offset, RemoteError& error) override {
        auto r = opener(offset, error);
        if (!r || !install(std::move(r), offset, error)) return false;
        auto& t = transfer();
        if (!t.start(error)) return false;
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t.ended() && t.available() == 0) total = offset;  // nothing after the offset ("already complete")
        else if (length >= 0) total = offset + static_cast<std::uint64_t>(length);
        return true;
    }

private:
    Opener opener;
};

}  // namespace

FTPRemoteFiles::FTPRemoteFiles(std::string host, int port, std::string user, std::string password)
    : FTPRemoteFiles(std::move(host), port, std::move(user), std::move(password), Options{}) {}

FTPRemoteFiles::FTPRemoteFiles(std::string host, int port, std::string user, std::string password, Options options)
    : host(std::move(host)), user(std::move(user)), password(std::move(password)), port(port), opts(std::move(options)),
      running(std::make_shared<CurlTransferSet>()) {
    if (!opts.decodeName) opts.decodeName = decodeDefault;
}

FTPRemoteFiles::~FTPRemoteFiles() = default;

std::string FTPRemoteFiles::urlFor(const std::string& path) const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::string p = path.empty() || path.front() != '/' ? "/" + path : path;
    return "ftp://" + h + ":" + std::to_string(port) + escapePath(p);
}

namespace {
std::unique_ptr<CurlRequest> makeFTPRequest(const std::string& url, const std::string& user, const std::string& password,
                                           const FTPRemoteFiles::Options& opts, RemoteError& error) {
    if (unsafeInCommand(url) || unsafeInCommand(user) || unsafeInCommand(password)) {
        error = RemoteError::of(K::Failed, "a line break cannot be sent to an FTP server");
        return nullptr;
    }
    CURL* easy = detail::newEasyHandle(error);
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.empty() ? "anonymous" : user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, user.empty() ? "guest" : password.c_str());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    if (!opts.passive) curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    auto r = std::make_unique<CurlRequest>();
    r->transfer = std::make_unique<CurlTransfer>(easy, CurlTransfer::Timeouts{opts.connectTimeout, opts.stallTimeout});
    return r;
}
}  // namespace

std::vector<RemoteEntry> FTPRemoteFiles::parseListing(std::string_view text, const Options& options) {
    std::vector<RemoteEntry> out;
    auto decode = options.decodeName ? options.decodeName : decodeDefault;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto e = parseUnixLine(line);
        if (!e) e = parseDOSLine(line);
        if (!e || e->rawName.empty() || e->isDotOrDotDot()) continue;
        e->name = decode(e->rawName);
        out.push_back(std::move(*e));
    }
    return out;
}

std::vector<RemoteEntry> FTPRemoteFiles::list(const std::string& folderPath, RemoteError& error) {
    std::string folder = folderPath.empty() ? "/" : folderPath;
    if (folder.back() != '/') folder += '/';
    auto r = makeFTPRequest(urlFor(folder), user, password, opts, error);
    if (!r) return {};
    CurlTransferSet::Guard guard(*running, *r->transfer);
    auto body = r->transfer->readAll(kMaxListing, error);
    if (!body) return {};
    return parseListing(*body, opts);
}

std::optional<RemoteEntry> FTPRemoteFiles::stat(const std::string& path, RemoteError& error) {
    auto name = remote::lastComponent(path);
    if (name.empty()) {  // the root
        RemoteEntry root;
        root.rawName = root.name = "/";
        root.type = RemoteEntry::Type::Folder;
        return root;
    }
    auto parentEnd = path.rfind('/', path.size() - (path.back() == '/' ? 2 : 1));
    std::string parent = parentEnd == std::string::npos ? "/" : path.substr(0, parentEnd + 1);
    auto entries = list(parent, error);
    if (error) return std::nullopt;
    for (auto& e : entries)
        if (e.rawName == name) return e;
    error = RemoteError::of(K::NotFound, "no such file", 550);
    return std::nullopt;
}

std::unique_ptr<RemoteReader> FTPRemoteFiles::open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                                   std::optional<std::uint64_t>) {
    auto url = urlFor(path);
    auto reader = std::make_unique<FTPReader>([url, user = user, password = password, opts = opts](std::uint64_t at, RemoteError& e) {
        auto r = makeFTPRequest(url, user, password, opts, e);
        if (r && at > 0) curl_easy_setopt(r->transfer->easy(), CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(at));
        return r;
    });
    if (!reader->begin(offset, error)) return nullptr;
    return reader;
}

bool FTPRemoteFiles::command(const std::vector<std::string>& commands, RemoteError& error) {
    for (const auto& c : commands)
        if (unsafeInCommand(c)) {
            error = RemoteError::of(K::Failed, "a line break cannot be sent to an FTP server");
            return false;
        }
    auto r = makeFTPRequest(urlFor("/"), user, password, opts, error);
    if (!r) return false;
    curl_slist* list = nullptr;
    for (const auto& c : commands) list = curl_slist_append(list, c.c_str());
    r->list.reset(list);
    curl_easy_setopt(r->transfer->easy(), CURLOPT_QUOTE, list);
    curl_easy_setopt(r->transfer->easy(), CURLOPT_NOBODY, 1L);
    CurlTransferSet::Guard guard(*running, *r->transfer);
    r->transfer->readAll(0, error);
    return !error;
}

bool FTPRemoteFiles::remove(const std::string& path, bool isFolder, RemoteError& error) {
    return command({(isFolder ? "RMD " : "DELE ") + path}, error);
}

bool FTPRemoteFiles::rename(const std::string& from, const std::string& to, RemoteError& error) {
    return command({"RNFR " + from, "RNTO " + to}, error);
}

bool FTPRemoteFiles::makeFolder(const std::string& path, RemoteError& error) { return command({"MKD " + path}, error); }

void FTPRemoteFiles::cancel() { running->cancelAll(); }

std::string FTPRemoteFiles::sourceIdentity(const std::string& path) const { return urlFor(path); }

}  // namespace kit::net
