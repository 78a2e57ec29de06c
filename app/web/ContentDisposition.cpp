#include "app/web/ContentDisposition.h"

#include <cctype>
#include <vector>

#include "app/remote/LocalNames.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"

namespace web {

namespace {

std::string latin1ToUTF8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The text's characters as Latin-1 bytes; nothing when one lies above U+00FF.
std::optional<std::string> utf8ToLatin1(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Header bytes as text: UTF-8 as it is, anything else as Latin-1; then a text whose characters,
// taken as Latin-1 bytes, are UTF-8 is read as that UTF-8.
std::string headerText(std::string_view bytes) {
    std::string text = kit::text::isValidUTF8(bytes) ? std::string(bytes) : latin1ToUTF8(bytes);
    if (auto raw = utf8ToLatin1(text); raw && *raw != text && kit::text::isValidUTF8(*raw)) return *raw;
    return text;
}

struct Parameter {
    std::string name, value;
};

// The parameters after the disposition type: name=token or name="quoted string" (with its
// backslash escapes), separated by ";"; forgiving about blanks, a missing closing quote and a
// trailing ";".
std::vector<Parameter> parameters(std::string_view h) {
    std::vector<Parameter> out;
    std::size_t i = h.find(';');
    while (i != std::string_view::npos && i < h.size()) {
        ++i;
        while (i < h.size() && (h[i] == ' ' || h[i] == '\t' || h[i] == ';')) ++i;
        std::size_t eq = h.find_first_of("=;", i);
        if (eq == std::string_view::npos || h[eq] == ';') {
            i = eq;
            continue;
        }
        std::string name = kit::text::lowercaseASCII(kit::text::trim(h.substr(i, eq - i)));
        std::size_t v = eq + 1;
        while (v < h.size() && (h[v] == ' ' || h[v] == '\t')) ++v;
        std::string value;
        if (v < h.size() && h[v] == '"') {
            std::size_t j = v + 1;
            for (; j < h.size() && h[j] != '"'; ++j) {
                if (h[j] == '\\' && j + 1 < h.size()) ++j;
                value += h[j];
            }
            i = h.find(';', j);
        } else {
            std::size_t end = h.find(';', v);
            value = kit::text::trim(h.substr(v, end == std::string_view::npos ? std::string_view::npos : end - v));
            i = end;
        }
        out.push_back({std::move(name), std::move(value)});
    }
    return out;
}

// filename*=charset'language'escaped (RFC 5987), in UTF-8 or Latin-1.
std::optional<std::string> extendedValue(const std::string& value) {
    auto first = value.find('\'');
    auto second = first == std::string::npos ? first : value.find('\'', first + 1);
    if (second == std::string::npos) return std::nullopt;
    std::string charset = kit::text::lowercaseASCII(value.substr(0, first));
    std::string escaped = value.substr(second + 1);
    if (charset == "utf-8") return kit::url::percentUnescape(escaped);
    if (charset == "iso-8859-1" || charset == "latin1") {
        // The escapes stand for Latin-1 bytes.
        std::string bytes;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '%' && i + 2 < escaped.size() && std::isxdigit(static_cast<unsigned char>(escaped[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
                bytes += char(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                bytes += escaped[i];
            }
        }
        return latin1ToUTF8(bytes);
    }
    return std::nullopt;
}

// The last part of a path written with either separator.
std::string lastPart(const std::string& name) {
    auto slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool hasLostBytes(std::string_view header) { return headerText(header).find("\xEF\xBF\xBD") != std::string::npos; }

std::optional<std::string> fileNameOfContentDisposition(std::string_view header) {
    std::optional<std::string> plain;
    for (const auto& p : parameters(header)) {
        if (p.name == "filename*") {
            if (auto v = extendedValue(p.value); v && !v->empty()) return v;
        } else if (p.name == "filename" && !plain) {
            std::string text = headerText(p.value);
            auto unescaped = kit::url::percentUnescape(text);
            plain = unescaped ? *unescaped : text;
        }
    }
    if (plain && plain->empty()) return std::nullopt;
    return plain;
}

std::string downloadFileName(const std::string& url, const std::optional<std::string>& contentDisposition) {
    if (contentDisposition) {
        if (auto name = fileNameOfContentDisposition(*contentDisposition)) {
            std::string part = kit::text::trim(lastPart(*name));
            if (!part.empty() && part != "." && part != "..") return remote::safeLocalName(part);
        }
    }
    return remote::localNameForURL(url.substr(0, url.find('?')));
}

}  // namespace web
