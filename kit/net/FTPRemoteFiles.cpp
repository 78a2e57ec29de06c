#include "kit/net/FTPRemoteFiles.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/net/CurlTransfer.h"

namespace kit::net {

namespace {

using detail::CurlTransfer;
using K = RemoteError::Kind;
constexpr std::size_t kMaxListing = 64u << 20;

bool unsafeInCommand(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

std::string decodeDefault(std::string_view raw) { return text::utf8OrLatin1(raw); }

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

int number(std::string_view s) { return std::atoi(std::string(s).c_str()); }

// A calendar date that exists (no 31 April, 29 February only in leap years) and a time of day.
bool validDate(int year, int month, int day, int hour, int minute) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || year > 9999 || month < 0 || month > 11 || day < 1 || day > days[month]) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 1 && day == 29 && !leap) return false;
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60;
}

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// "10:30" (or "10:30:45"): hour and minute.
bool timeOfDay(std::string_view s, int& hour, int& minute) {
    auto colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    auto h = s.substr(0, colon), m = s.substr(colon + 1, 2);
    if (!allDigits(h) || m.size() != 2 || !allDigits(m)) return false;
    auto rest = s.substr(colon + 3);
    if (!rest.empty() && !(rest.size() == 3 && rest[0] == ':' && allDigits(rest.substr(1)))) return false;
    hour = number(h);
    minute = number(m);
    return true;
}

// "2024-01-15": year, month (0-11), day.
bool isoDate(std::string_view s, int& year, int& month, int& day) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    auto y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
    if (!allDigits(y) || !allDigits(m) || !allDigits(d)) return false;
    year = number(y);
    month = number(m) - 1;
    day = number(d);
    return true;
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

// "rwxr-xr-x" (with the set-id and sticky letters s, S, t, T) as permission bits.
std::optional<std::uint32_t> permissionBits(std::string_view p) {
    if (p.size() < 9) return std::nullopt;
    std::uint32_t mode = 0;
    for (int who = 0; who < 3; ++who) {
        auto r = p[static_cast<std::size_t>(who * 3)], w = p[static_cast<std::size_t>(who * 3 + 1)],
             x = p[static_cast<std::size_t>(who * 3 + 2)];
        if ((r != 'r' && r != '-') || (w != 'w' && w != '-')) return std::nullopt;
        unsigned shift = static_cast<unsigned>(6 - who * 3);
        if (r == 'r') mode |= 4u << shift;
        if (w == 'w') mode |= 2u << shift;
        bool special = (who < 2 && (x == 's' || x == 'S')) || (who == 2 && (x == 't' || x == 'T'));
        if (x == 'x' || x == 's' || x == 't') mode |= 1u << shift;
        else if (x != '-' && !special) return std::nullopt;
        if (special) mode |= who == 0 ? 04000u : who == 1 ? 02000u : 01000u;
    }
    return mode;
}

// "drwxr-xr-x 2 owner group 4096 Jan 15 10:30 name", with or without the group (or the link
// count), the year in place of the time for older dates, the long ISO form "2024-01-15 10:30",
// and links as "name -> target". A date that does not exist makes the line unreadable.
std::optional<RemoteEntry> parseUnixLine(std::string_view line) {
    if (line.size() < 10 || std::string_view("-dlcbps").find(line[0]) == std::string_view::npos) return std::nullopt;
    auto mode = permissionBits(line.substr(1, 9));
    if (!mode) return std::nullopt;
    auto t = tokens(line, 9);
    std::size_t nameStart = std::string_view::npos;
    std::string_view sizeText;
    int year = 0, month = -1, day = 0, hour = 0, minute = 0;
    for (std::size_t m = 2; m + 1 < t.size() && nameStart == std::string_view::npos; ++m) {
        if (!allDigits(t[m - 1].text)) continue;
        if (isoDate(t[m].text, year, month, day)) {
            if (!timeOfDay(t[m + 1].text, hour, minute)) continue;
            sizeText = t[m - 1].text;
            nameStart = t[m + 1].end + 1;
            break;
        }
        if (m + 2 >= t.size()) break;
        month = monthOf(t[m].text);
        if (month < 0 || !allDigits(t[m + 1].text) || t[m + 1].text.size() > 2) continue;
        day = number(t[m + 1].text);
        auto when = t[m + 2].text;
        if (timeOfDay(when, hour, minute)) {
            std::time_t now = std::time(nullptr);
            std::tm nowTm{};
            gmtime_r(&now, &nowTm);
            year = nowTm.tm_year + 1900;
            // A date shown with a time lies within the last six months: it may be last year's.
            if (month > nowTm.tm_mon + 1) --year;
            // 29 February of a year that has none lies in the leap year before it.
            if (month == 1 && day == 29 && !validDate(year, month, day, hour, minute)) --year;
        } else if (allDigits(when) && when.size() == 4) {
            year = number(when);
            hour = minute = 0;
        } else {
            continue;
        }
        sizeText = t[m - 1].text;
        nameStart = t[m + 2].end + 1;
    }
    if (nameStart == std::string_view::npos || nameStart >= line.size() || !validDate(year, month, day, hour, minute))
        return std::nullopt;
    RemoteEntry e;
    std::string name(line.substr(nameStart));
    e.size = std::strtoull(std::string(sizeText).c_str(), nullptr, 10);
    e.date = utc(year, month, day, hour, minute);
    e.mode = mode;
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

// The layout of Windows servers (IIS): "01-15-24  10:30AM       <DIR>          name",
// "01-15-2024  10:30PM  1234 name", with a 24-hour time or an ISO date ("2024-01-15  22:30").
std::optional<RemoteEntry> parseDOSLine(std::string_view line) {
    auto t = tokens(line, 3);
    if (t.size() < 3) return std::nullopt;
    auto d = t[0].text;
    int year = 0, month = -1, day = 0;
    if (!isoDate(d, year, month, day)) {
        if (d.size() < 8 || d[2] != '-' || d[5] != '-') return std::nullopt;
        auto m = d.substr(0, 2), dd = d.substr(3, 2), y = d.substr(6);
        if (!allDigits(m) || !allDigits(dd) || !allDigits(y) || (y.size() != 2 && y.size() != 4)) return std::nullopt;
        month = number(m) - 1;
        day = number(dd);
        year = number(y);
        if (y.size() == 2) year += year < 70 ? 2000 : 1900;
    }
    auto tm = t[1].text;
    bool pm = text::hasSuffixCaseInsensitive(tm, "PM"), am = text::hasSuffixCaseInsensitive(tm, "AM");
    int hour = 0, minute = 0;
    if (!timeOfDay((pm || am) ? tm.substr(0, tm.size() - 2) : tm, hour, minute)) return std::nullopt;
    if ((pm || am) && (hour < 1 || hour > 12)) return std::nullopt;
    if (pm && hour < 12) hour += 12;
    if (am && hour == 12) hour = 0;
    if (!validDate(year, month, day, hour, minute)) return std::nullopt;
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
        if (t.ended() && t.available() == 0) {
            // Nothing after the offset: the end of the file when the server's size says so (libcurl
            // then gives the whole size, or none left) or when the offset is 0 (an empty file). A
            // server going away answers nothing too, and a cut file must never pass for a whole one.
            if (offset == 0 || (length >= 0 && (static_cast<std::uint64_t>(length) == offset || length == 0)))
                total = offset;
        } else if (length >= 0) {
            total = offset + static_cast<std::uint64_t>(length);
        }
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
    return "ftp://" + h + ":" + std::to_string(port) + url::escapeBytes(p, true);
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

std::vector<RemoteEntry> FTPRemoteFiles::parseListing(std::string_view text, const Options& options,
                                                      std::size_t* unreadableLines) {
    std::vector<RemoteEntry> out;
    if (unreadableLines) *unreadableLines = 0;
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
        if (!e && unreadableLines && !line.empty() && !text::hasPrefix(line, "total ")) ++*unreadableLines;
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
    std::size_t unreadable = 0;
    auto entries = parseListing(*body, opts, &unreadable);
    // Lines and not one of them readable: a layout we do not know, not an empty folder.
    if (entries.empty() && unreadable > 0)
        error = RemoteError::of(K::Protocol, "the listing is in a layout that cannot be read");
    return entries;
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
