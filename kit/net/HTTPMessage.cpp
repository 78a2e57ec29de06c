#include "kit/net/HTTPMessage.h"

#include <strings.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kit {

namespace {
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool validUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
}  // namespace

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

void HTTPHeaderFields::set(std::string_view name, std::string_view value) {
    bool placed = false;
    for (auto it = fields.begin(); it != fields.end();) {
        if (sameName(it->first, name)) {
            if (!placed) {
                it->second = std::string(value);
                placed = true;
                ++it;
            } else {
                it = fields.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!placed) add(name, value);
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value) {
    fields.emplace_back(std::string(name), std::string(value));
}

void HTTPHeaderFields::remove(std::string_view name) {
    std::erase_if(fields, [&](const auto& f) { return sameName(f.first, name); });
}

std::string HTTPMessage::version() const {
    return "HTTP/" + std::to_string(versionMajor) + "." + std::to_string(versionMinor);
}

std::string HTTPMessage::path() const { return uri.substr(0, uri.find('?')); }

std::optional<std::string> HTTPMessage::query() const {
    auto q = uri.find('?');
    if (q == std::string::npos) return std::nullopt;
    return uri.substr(q + 1);
}

std::optional<std::string> percentDecode(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (utf8 && !validUTF8(out)) return std::nullopt;
    return out;
}

std::string percentEncode(std::string_view text, bool keepSlash) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || (keepSlash && c == '/')) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::map<std::string, std::optional<std::string>> parseQuery(std::string_view query) {
    std::map<std::string, std::optional<std::string>> params;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        auto item = query.substr(start, end - start);
        auto eq = item.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            auto key = percentDecode(item.substr(0, eq));
            if (key && !key->empty()) params[*key] = percentDecode(item.substr(eq + 1));
        }
        start = end + 1;
    }
    return params;
}

std::string httpDate(std::int64_t secondsSince1970) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string httpDateNow() {
    using namespace std::chrono;
    return httpDate(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace kit
