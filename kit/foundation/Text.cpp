#include "kit/foundation/Text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace kit::text {

namespace {
std::string_view stripTrailingSlashes(std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return p;
}
// The position of the dot that starts the extension of the last component, or npos.
std::size_t extensionDot(std::string_view p) {
    std::size_t slash = p.rfind('/');
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = p.rfind('.');
    if (dot == std::string_view::npos || dot <= start) return std::string_view::npos;
    return dot;
}
}  // namespace

std::string lastPathComponent(std::string_view path) {
    auto p = stripTrailingSlashes(path);
    if (p == "/") return "/";
    std::size_t slash = p.rfind('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
    auto p = stripTrailingSlashes(path);
    std::size_t dot = extensionDot(p);
    return dot == std::string_view::npos ? std::string() : std::string(p.substr(dot + 1));
}

std::string deletingPathExtension(std::string_view path) {
    auto p = stripTrailingSlashes(path);
    std::size_t dot = extensionDot(p);
    return std::string(dot == std::string_view::npos ? p : p.substr(0, dot));
}

std::string deletingLastPathComponent(std::string_view path) {
    auto p = stripTrailingSlashes(path);
    if (p == "/") return "/";
    std::size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(stripTrailingSlashes(p.substr(0, slash)));
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    std::string out(stripTrailingSlashes(path));
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    if (out.empty()) return std::string(component);
    if (component.empty()) return out;
    if (out.back() != '/') out += '/';
    out += component;
    return out;
}

std::string appendingPathExtension(std::string_view path, std::string_view extension) {
    std::string out(stripTrailingSlashes(path));
    if (extension.empty()) return out;
    return out + "." + std::string(extension);
}

bool hasPrefix(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool hasSuffix(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool hasSuffixCaseInsensitive(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           compareCaseInsensitive(s.substr(s.size() - suffix.size()), suffix) == 0;
}

std::string lowercaseASCII(std::string_view s) {
    std::string o(s);
    for (auto& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}
std::string uppercaseASCII(std::string_view s) {
    std::string o(s);
    for (auto& c : o) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return o;
}

std::string lowercase(std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).toLower().toUTF8String(out);
    return out;
}
std::string uppercase(std::string_view s) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).toUpper().toUTF8String(out);
    return out;
}

std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    if (sep.empty()) {
        out.emplace_back(s);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, at - start));
        start = at + sep.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(s.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(s.substr(start));
    return out;
}

bool containsCaseInsensitive(std::string_view s, std::string_view part) {
    return lowercase(s).find(lowercase(part)) != std::string::npos;
}

namespace {
struct CollatorDeleter {
    void operator()(UCollator* c) const { ucol_close(c); }
};
UCollator* collator(bool numeric) {
    // Collators are used by one thread each; they are cheap to keep.
    thread_local std::unique_ptr<UCollator, CollatorDeleter> plain, numbered;
    auto& slot = numeric ? numbered : plain;
    if (!slot) {
        UErrorCode err = U_ZERO_ERROR;
        // The C locale's collation is code-point order; people expect the root (Unicode) order.
        std::string locale = uloc_getDefault();
        if (locale == "en_US_POSIX" || locale == "c" || locale == "C") locale.clear();
        slot.reset(ucol_open(locale.c_str(), &err));
        if (U_FAILURE(err) || !slot) {
            err = U_ZERO_ERROR;
            slot.reset(ucol_open("", &err));
        }
        if (slot) {
            ucol_setStrength(slot.get(), UCOL_SECONDARY);  // case does not count, accents do
            err = U_ZERO_ERROR;
            if (numeric) ucol_setAttribute(slot.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &err);
        }
    }
    return slot.get();
}
int collate(std::string_view a, std::string_view b, bool numeric) {
    UErrorCode err = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(collator(numeric), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size()), &err);
    if (U_FAILURE(err)) return a < b ? -1 : (a > b ? 1 : 0);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}
}  // namespace

int compareLocalizedCaseInsensitive(std::string_view a, std::string_view b) { return collate(a, b, false); }
int compareLocalizedStandard(std::string_view a, std::string_view b) { return collate(a, b, true); }

int compareCaseInsensitive(std::string_view a, std::string_view b) {
    icu::UnicodeString ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
    icu::UnicodeString ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
    int8_t r = ua.caseCompare(ub, U_FOLD_CASE_DEFAULT);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string utf8OrLatin1(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isValidUTF8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string toNFC(std::string_view utf8) {
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    if (U_FAILURE(err)) return std::string(utf8);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    icu::UnicodeString n = nfc->normalize(u, err);
    if (U_FAILURE(err)) return std::string(utf8);
    std::string out;
    n.toUTF8String(out);
    return out;
}

namespace {
struct ConverterDeleter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;
Converter strictConverter(std::string_view charset) {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(std::string(charset).c_str(), &err));
    if (U_FAILURE(err) || !c) return nullptr;
    err = U_ZERO_ERROR;
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    return c;
}

// The C library's converters, for the few charsets ICU does not carry (ISO-8859-16, VISCII).
// Strict as the ICU path: bytes that are not valid in the charset give nothing.
std::optional<std::string> iconvToUTF8(std::string_view bytes, std::string_view charset) {
    iconv_t cd = iconv_open("UTF-8", std::string(charset).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}
}  // namespace

std::optional<std::string> convertToUTF8(std::string_view bytes, std::string_view charset) {
    auto c = strictConverter(charset);
    if (!c) return iconvToUTF8(bytes, charset);
    if (bytes.empty()) return std::string();
    std::vector<UChar> u(bytes.size() * 2 + 16);
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = ucnv_toUChars(c.get(), u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                                static_cast<int32_t>(bytes.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        u.resize(static_cast<std::size_t>(len) + 1);
        err = U_ZERO_ERROR;
        len = ucnv_toUChars(c.get(), u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &err);
    }
    if (U_FAILURE(err)) return std::nullopt;
    std::string out;
    icu::UnicodeString(u.data(), len).toUTF8String(out);
    return out;
}

std::optional<std::string> convertToUTF8PreferringIconv(std::string_view bytes, std::string_view charset) {
    if (auto out = iconvToUTF8(bytes, charset)) return out;
    return convertToUTF8(bytes, charset);
}

std::optional<std::string> convertFromUTF8(std::string_view utf8, std::string_view charset) {
    if (!isValidUTF8(utf8)) return std::nullopt;
    auto c = strictConverter(charset);
    if (!c) return std::nullopt;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string out(static_cast<std::size_t>(u.length()) * 4 + 16, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()), u.getBuffer(), u.length(), &err);
    if (U_FAILURE(err)) return std::nullopt;
    out.resize(static_cast<std::size_t>(len));
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;  // the lead byte of a four-byte sequence: a surrogate pair
    }
    return n;
}

std::string escapeHTML(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string formatArgs(std::string_view fmt, const std::vector<FormatArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        std::size_t start = i++;
        if (i >= fmt.size()) {
            out += '%';
            break;
        }
        if (fmt[i] == '%') {
            out += '%';
            continue;
        }
        // optional position "n$"
        std::size_t j = i;
        int position = -1;
        while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) ++j;
        if (j < fmt.size() && fmt[j] == '$' && j > i) {
            position = std::stoi(std::string(fmt.substr(i, j - i))) - 1;
            i = j + 1;
        }
        std::string flags;
        while (i < fmt.size() && std::string_view("-+ 0#'").find(fmt[i]) != std::string_view::npos) flags += fmt[i++];
        std::string width;
        while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) width += fmt[i++];
        std::string precision;
        if (i < fmt.size() && fmt[i] == '.') {
            precision = ".";
            ++i;
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) precision += fmt[i++];
        }
        while (i < fmt.size() && std::string_view("hlqLzjt").find(fmt[i]) != std::string_view::npos) ++i;
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        char conv = fmt[i];
        if (std::string_view("@diuxXofFeEgGscpC").find(conv) == std::string_view::npos) {
            out.append(fmt.substr(start, i - start + 1));  // unknown: kept as written
            continue;
        }
        std::size_t index = position >= 0 ? static_cast<std::size_t>(position) : next++;
        if (index >= args.size()) continue;  // a missing argument formats as nothing
        const FormatArg& a = args[index];
        if (width.size() > 4) width = width.substr(0, 4);
        if (precision.size() > 5) precision = precision.substr(0, 5);
        std::string conversion = "%" + flags + width + precision;
        char buf[512];
        auto asDouble = [&]() -> double {
            if (auto* d = std::get_if<double>(&a)) return *d;
            if (auto* s = std::get_if<std::int64_t>(&a)) return static_cast<double>(*s);
            if (auto* u = std::get_if<std::uint64_t>(&a)) return static_cast<double>(*u);
            return std::strtod(std::get<std::string>(a).c_str(), nullptr);
        };
        auto asSigned = [&]() -> long long {
            if (auto* s = std::get_if<std::int64_t>(&a)) return *s;
            if (auto* u = std::get_if<std::uint64_t>(&a)) return static_cast<long long>(*u);
            if (auto* d = std::get_if<double>(&a)) return static_cast<long long>(*d);
            return std::strtoll(std::get<std::string>(a).c_str(), nullptr, 10);
        };
        switch (conv) {
            case '@':
            case 's':
            case 'C':
            case 'c': {
                std::string text;
                if (auto* s = std::get_if<std::string>(&a)) {
                    text = *s;
                } else if (conv == 'c' || conv == 'C') {
                    text = std::string(1, static_cast<char>(asSigned()));
                } else if (auto* d = std::get_if<double>(&a)) {
                    std::snprintf(buf, sizeof buf, "%g", *d);
                    text = buf;
                } else if (auto* u = std::get_if<std::uint64_t>(&a)) {
                    text = std::to_string(*u);
                } else {
                    text = std::to_string(asSigned());
                }
                if (!width.empty() || precision.size() > 1) {
                    std::string f = "%" + flags + width + precision + "s";
                    std::vector<char> big(text.size() + 64);
                    std::snprintf(big.data(), big.size(), f.c_str(), text.c_str());
                    out += big.data();
                } else {
                    out += text;
                }
                break;
            }
            case 'd':
            case 'i':
                std::snprintf(buf, sizeof buf, (conversion + "lld").c_str(), asSigned());
                out += buf;
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                unsigned long long v = std::holds_alternative<std::uint64_t>(a) ? std::get<std::uint64_t>(a)
                                                                                 : static_cast<unsigned long long>(asSigned());
                std::snprintf(buf, sizeof buf, (conversion + "ll" + conv).c_str(), v);
                out += buf;
                break;
            }
            case 'p': std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(asSigned())); out += buf; break;
            default:
                std::snprintf(buf, sizeof buf, (conversion + conv).c_str(), asDouble());
                out += buf;
        }
    }
    return out;
}

}  // namespace kit::text
