#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// A URL in the manner of the phone's URL objects: made from a text only when every character of
// the text may stand in a URL (a blank, a character outside ASCII or a broken escape gives
// nothing); the parts keep their escapes, `pathDecoded()` removes them.
class URL {
public:
    static std::optional<URL> parse(std::string_view text);
    // A file URL for a local path ("file:///a%20b/c"); a folder's URL ends in "/".
    static URL fileURL(std::string_view path, bool isDirectory = false);
    // The URL that a reference read relative to `base` stands for, as a link in a page is read
    // ("b.mkv", "../c/d.mkv", "/e.mkv", "//host/f.mkv", "?q"); a reference with a scheme stands
    // for itself. Nothing when the result is not a URL.
    static std::optional<URL> parseRelativeTo(std::string_view reference, const URL& base);

    const std::string& absoluteString() const { return text; }
    std::string scheme() const { return part(schemeRange); }
    std::string user() const { return part(userRange); }          // escaped
    std::string password() const { return part(passwordRange); }  // escaped
    std::string host() const { return part(hostRange); }          // without the brackets of IPv6
    std::optional<int> port() const { return portValue; }
    std::string path() const { return part(pathRange); }  // escaped
    std::string query() const { return part(queryRange); }
    std::string fragment() const { return part(fragmentRange); }
    bool hasAuthority() const { return authority; }

    std::string pathDecoded() const;  // the path with its escapes removed (UTF-8)
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    bool isFileURL() const;
    // The same URL without user name and password, for anything that is stored, shown or logged.
    std::string withoutCredentials() const;

    bool operator==(const URL& o) const { return text == o.text; }

private:
    struct Range {
        std::size_t pos = std::string::npos;
        std::size_t len = 0;
    };
    std::string part(Range r) const { return r.pos == std::string::npos ? std::string() : text.substr(r.pos, r.len); }
    std::string text;
    Range schemeRange, userRange, passwordRange, hostRange, pathRange, queryRange, fragmentRange;
    std::optional<int> portValue;
    bool authority = false;
};

namespace url {

enum class Encoding { UTF8, ASCII };

// Characters that may stand in a URL and are left alone by the plain URL escaping: letters,
// digits, "-._~" and the reserved "!$&'()*+,;=:@/?#[]".
bool isURLCharacter(unsigned char c);

// Percent-escapes every character that may not stand in a URL ("%" included) and every
// character of `alsoEscape`. ASCII gives nothing for a text with characters outside ASCII.
std::optional<std::string> percentEscape(std::string_view text, std::string_view alsoEscape = {},
                                         Encoding encoding = Encoding::UTF8);
// The plain URL escaping in UTF-8 (never fails).
std::string escapeURL(std::string_view text);
// Escaping for a user name or password inside a URL: also "!*'();:@&=+$,/?%#[]".
std::string encodeToPercentEscapeString(std::string_view text);
// Escaping of one name inside a URL path: also "=,!$&'()*+;[]@#?"; "/" and ":" stay.
std::string escapeURLComponent(std::string_view text);
// Escaping of a local path for a file URL: only letters, digits, "-._~!$&'()*+,;=:@/" stay.
std::string escapePath(std::string_view path);

// Escaping of bytes whatever their encoding (names of a server that are not UTF-8): every byte but
// letters, digits and "-._~" (and "/" with keepSlash) as "%XX", so the escapes give back exactly
// those bytes. unescapeBytes removes such escapes, leaving a "%" without two hex digits as it is.
std::string escapeBytes(std::string_view bytes, bool keepSlash = false);
std::string unescapeBytes(std::string_view text);
// Removes percent escapes; nothing when an escape is broken or the result is not valid text in
// the encoding (UTF-8, or ASCII). With `plusAsSpace`, "+" is read as a blank first.
std::optional<std::string> percentUnescape(std::string_view text, Encoding encoding = Encoding::UTF8,
                                           bool plusAsSpace = false);

// Removes percent escapes as bytes, whatever they spell; a "%" that starts no escape stays.
std::string percentUnescapeBytes(std::string_view text);

// Replaces "user:password@" (and "user@") after a scheme's "//" by "***@", and the values of
// query parameters that carry secrets (access_token, token, password, passwd, key) by "***".
std::string redactCredentials(std::string_view text);

}  // namespace url
}  // namespace kit
