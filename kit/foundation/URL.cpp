#include "kit/foundation/URL.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kit/foundation/Text.h"

namespace kit {

namespace {
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
const char* kHex = "0123456789ABCDEF";

bool validURLText(std::string_view t) {
    if (t.empty()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '%') {
            if (i + 2 >= t.size() || !isHex(t[i + 1]) || !isHex(t[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!url::isURLCharacter(c)) return false;
    }
    return true;
}

std::string escapeWithKeep(std::string_view text, bool (*keep)(unsigned char), std::string_view alsoEscape) {
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (unsigned char c : text) {
        if (keep(c) && alsoEscape.find(static_cast<char>(c)) == std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool keepURL(unsigned char c) { return url::isURLCharacter(c); }
bool keepUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool keepUnreservedAndSlash(unsigned char c) { return keepUnreserved(c) || c == '/'; }
bool keepPath(unsigned char c) {
    return std::isalnum(c) || (c && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr);
}
}  // namespace

std::optional<URL> URL::parse(std::string_view input) {
    if (!validURLText(input)) return std::nullopt;
    URL u;
    u.text = std::string(input);
    const std::string& t = u.text;
    std::size_t i = 0;
    // scheme
    std::size_t colon = t.find(':');
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(t[0]))) {
        bool ok = true;
        for (std::size_t k = 0; k < colon; ++k) {
            char c = t[k];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) {
                ok = false;
                break;
            }
        }
        std::size_t firstSep = t.find_first_of("/?#");
        if (ok && (firstSep == std::string::npos || colon < firstSep)) {
            u.schemeRange = {0, colon};
            i = colon + 1;
        }
    }
    std::size_t fragAt = t.find('#', i);
    std::size_t end = fragAt == std::string::npos ? t.size() : fragAt;
    if (fragAt != std::string::npos) u.fragmentRange = {fragAt + 1, t.size() - fragAt - 1};
    std::size_t queryAt = t.find('?', i);
    if (queryAt != std::string::npos && queryAt < end) {
        u.queryRange = {queryAt + 1, end - queryAt - 1};
        end = queryAt;
    }
    if (t.compare(i, 2, "//") == 0) {
        u.authority = true;
        std::size_t a = i + 2;
        std::size_t authEnd = t.find('/', a);
        if (authEnd == std::string::npos || authEnd > end) authEnd = end;
        std::string_view auth(t.data() + a, authEnd - a);
        std::size_t at = auth.rfind('@');
        std::size_t hostStart = a;
        if (at != std::string_view::npos) {
            std::string_view info = auth.substr(0, at);
            std::size_t c = info.find(':');
            if (c == std::string_view::npos) {
                u.userRange = {a, info.size()};
            } else {
                u.userRange = {a, c};
                u.passwordRange = {a + c + 1, info.size() - c - 1};
            }
            hostStart = a + at + 1;
        }
        std::size_t hostEnd = authEnd;
        if (hostStart < authEnd && t[hostStart] == '[') {
            std::size_t close = t.find(']', hostStart);
            if (close == std::string::npos || close > authEnd) return std::nullopt;
            u.hostRange = {hostStart + 1, close - hostStart - 1};
            hostEnd = close + 1;
        } else {
            std::size_t pc = t.rfind(':', authEnd - 1);
            if (pc != std::string::npos && pc >= hostStart && pc < authEnd) hostEnd = pc;
            u.hostRange = {hostStart, hostEnd - hostStart};
        }
        if (hostEnd < authEnd && t[hostEnd] == ':') {
            std::string digits = t.substr(hostEnd + 1, authEnd - hostEnd - 1);
            if (!digits.empty()) {
                if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return std::nullopt;
                int p = std::stoi(digits);
                if (p > 65535) return std::nullopt;
                u.portValue = p;
            }
        }
        i = authEnd;
    }
    u.pathRange = {i, end - i};
    return u;
}

namespace {

// A path with its "." and ".." segments taken out ("/a/b/../c/./d" is "/a/c/d").
std::string removeDotSegments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./") {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            auto slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            std::size_t next = in.find('/', 1);
            if (next == std::string_view::npos) next = in.size();
            out += in.substr(0, next);
            in.remove_prefix(next);
        }
    }
    return out;
}

}  // namespace

std::optional<URL> URL::parseRelativeTo(std::string_view reference, const URL& base) {
    if (reference.empty()) {  // the base itself, without its fragment
        const auto hash = base.text.find('#');
        return parse(base.text.substr(0, hash));
    }
    auto ref = parse(reference);
    if (!ref) return std::nullopt;
    if (!ref->scheme().empty()) return ref;
    const std::string scheme = base.scheme();
    if (ref->hasAuthority()) return parse(scheme + ":" + std::string(reference));
    // The base up to its path: scheme and authority as written.
    const std::string head = base.text.substr(0, base.pathRange.pos == std::string::npos ? base.text.size()
                                                                                         : base.pathRange.pos);
    const std::string refPath = ref->path();
    std::string path, query;
    const bool refHasQuery = ref->queryRange.pos != std::string::npos;
    if (refPath.empty()) {
        path = base.path();
        if (refHasQuery) query = "?" + ref->query();
        else if (base.queryRange.pos != std::string::npos) query = "?" + base.query();
    } else {
        if (refPath.front() == '/') {
            path = removeDotSegments(refPath);
        } else {
            const std::string basePath = base.path();
            std::string merged;
            if (base.hasAuthority() && basePath.empty()) {
                merged = "/" + refPath;
            } else {
                const auto slash = basePath.rfind('/');
                merged = (slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1)) + refPath;
            }
            path = removeDotSegments(merged);
        }
        if (refHasQuery) query = "?" + ref->query();
    }
    std::string text = head + path + query;
    if (ref->fragmentRange.pos != std::string::npos) text += "#" + ref->fragment();
    return parse(text);
}

URL URL::fileURL(std::string_view path, bool isDirectory) {
    std::string p(path);
    if (isDirectory && (p.empty() || p.back() != '/')) p += '/';
    return *parse("file://" + url::escapePath(p));
}

std::string URL::pathDecoded() const {
    auto d = url::percentUnescape(path());
    return d ? *d : path();
}

std::string URL::lastPathComponent() const { return text::lastPathComponent(pathDecoded()); }

std::string URL::pathExtension() const { return text::pathExtension(pathDecoded()); }

bool URL::isFileURL() const { return text::lowercaseASCII(scheme()) == "file"; }

std::string URL::withoutCredentials() const {
    if (userRange.pos == std::string::npos) return text;
    // user info runs from the user to the "@" before the host
    std::size_t from = userRange.pos;
    std::size_t to = hostRange.pos;
    if (to != std::string::npos && to > 0 && text[to - 1] == '[') --to;
    return text.substr(0, from) + text.substr(to);
}

namespace url {

bool isURLCharacter(unsigned char c) {
    return std::isalnum(c) || (c && std::strchr("-._~!$&'()*+,;=:@/?#[]", c) != nullptr);
}

std::optional<std::string> percentEscape(std::string_view text, std::string_view alsoEscape, Encoding encoding) {
    if (encoding == Encoding::ASCII)
        for (unsigned char c : text)
            if (c >= 0x80) return std::nullopt;
    return escapeWithKeep(text, keepURL, alsoEscape);
}

std::string escapeURL(std::string_view text) { return escapeWithKeep(text, keepURL, {}); }

std::string encodeToPercentEscapeString(std::string_view text) {
    return escapeWithKeep(text, keepURL, "!*'();:@&=+$,/?%#[]");
}

std::string escapeURLComponent(std::string_view text) { return escapeWithKeep(text, keepURL, "=,!$&'()*+;[]@#?"); }

std::string escapePath(std::string_view path) { return escapeWithKeep(path, keepPath, {}); }

std::string escapeBytes(std::string_view bytes, bool keepSlash) {
    return escapeWithKeep(bytes, keepSlash ? keepUnreservedAndSlash : keepUnreserved, {});
}

std::string unescapeBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::string> percentUnescape(std::string_view t, Encoding encoding, bool plusAsSpace) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '%') {
            if (i + 2 >= t.size() || !isHex(t[i + 1]) || !isHex(t[i + 2])) return std::nullopt;
            out += static_cast<char>(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2]));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    if (encoding == Encoding::ASCII) {
        for (unsigned char c : out)
            if (c >= 0x80) return std::nullopt;
    } else if (!text::isValidUTF8(out)) {
        return std::nullopt;
    }
    return out;
}

std::string percentUnescapeBytes(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 2 < t.size() && isHex(t[i + 1]) && isHex(t[i + 2])) {
            out += static_cast<char>(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2]));
            i += 2;
        } else {
            out += t[i];
        }
    }
    return out;
}

std::string redactCredentials(std::string_view input) {
    std::string s(input);
    // scheme://user:password@host -> scheme://***@host
    std::size_t pos = 0;
    while ((pos = s.find("://", pos)) != std::string::npos) {
        std::size_t start = pos + 3;
        std::size_t stop = s.find_first_of("/?# \t\r\n\"'<>", start);
        if (stop == std::string::npos) stop = s.size();
        std::size_t at = s.rfind('@', stop == 0 ? 0 : stop - 1);
        if (at != std::string::npos && at >= start && at < stop) {
            s.replace(start, at - start, "***");
            pos = start + 4;
        } else {
            pos = start;
        }
    }
    // secret query values
    for (const char* key : {"access_token=", "refresh_token=", "token=", "password=", "passwd=", "key="}) {
        std::size_t p = 0;
        std::size_t klen = std::strlen(key);
        while ((p = s.find(key, p)) != std::string::npos) {
            bool boundary = p == 0 || s[p - 1] == '?' || s[p - 1] == '&' || s[p - 1] == ' ' || s[p - 1] == ';';
            std::size_t v = p + klen;
            if (!boundary) {
                p = v;
                continue;
            }
            std::size_t e = s.find_first_of("& \t\r\n#\"'", v);
            if (e == std::string::npos) e = s.size();
            s.replace(v, e - v, "***");
            p = v + 3;
        }
    }
    return s;
}

}  // namespace url
}  // namespace kit
