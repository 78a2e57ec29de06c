#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit::text {

// Path components of texts, with the meaning the phone's string methods give them:
// "/a/b/" has the last component "b", ".hidden" has no extension, "a.tar.gz" has "gz".
std::string lastPathComponent(std::string_view path);
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);
std::string deletingLastPathComponent(std::string_view path);
std::string appendingPathComponent(std::string_view path, std::string_view component);
std::string appendingPathExtension(std::string_view path, std::string_view extension);

bool hasPrefix(std::string_view s, std::string_view prefix);
bool hasSuffix(std::string_view s, std::string_view suffix);
bool hasSuffixCaseInsensitive(std::string_view s, std::string_view suffix);
std::string lowercaseASCII(std::string_view s);
std::string uppercaseASCII(std::string_view s);
std::string lowercase(std::string_view s);  // full Unicode
std::string uppercase(std::string_view s);
std::string trim(std::string_view s);       // blanks and line ends at both ends
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
bool containsCaseInsensitive(std::string_view s, std::string_view part);

// Comparisons for sorting names as a person expects, in the user's locale (ICU):
// -1, 0 or 1.
int compareLocalizedCaseInsensitive(std::string_view a, std::string_view b);
// Like the file browser of a desktop: case-insensitive and digits compared as numbers.
int compareLocalizedStandard(std::string_view a, std::string_view b);
int compareCaseInsensitive(std::string_view a, std::string_view b);  // not locale-aware

// Text encodings.
bool isValidUTF8(std::string_view s);
// The bytes themselves when they are UTF-8, else read as Latin-1: names from servers that do not
// say their encoding are always text.
std::string utf8OrLatin1(std::string_view bytes);
std::string toNFC(std::string_view utf8);
// Converts bytes in a named character set (ICU names: "windows-1252", "Shift_JIS", "UTF-16LE",
// "GB18030"...; the C library's names for the few that ICU lacks, such as "ISO-8859-16" and
// "VISCII") to UTF-8; nothing when the set is unknown or the bytes are not valid in it.
std::optional<std::string> convertToUTF8(std::string_view bytes, std::string_view charset);
// The same with the C library's iconv asked first, and ICU only for a set iconv does not know
// (or bytes it refuses): for names in the C library's spelling ("SHIFT_JISX0213", "JOHAB").
std::optional<std::string> convertToUTF8PreferringIconv(std::string_view bytes, std::string_view charset);
std::optional<std::string> convertFromUTF8(std::string_view utf8, std::string_view charset);
// Number of characters (Unicode code points) of a UTF-8 text.
std::size_t characterCount(std::string_view utf8);
// Length of a UTF-8 text in UTF-16 units, as the phone's strings count it (a character beyond the
// basic plane counts two).
std::size_t utf16Length(std::string_view utf8);
// HTML escaping of "&", "<", ">" and double quotes.
std::string escapeHTML(std::string_view s);

// printf-style formatting with the format strings the app's texts use ("%@", "%d", "%i", "%u",
// "%ld", "%lld", "%lli", "%qu", "%lu", "%f", "%.2f", "%8.1f", "%x", "%s", "%%", "%1$@"), type-safe:
// each argument is a text or a number, a missing argument formats as nothing and a number
// given for "%@" (or a text for "%d") is still written sensibly. It never reads past its arguments.
using FormatArg = std::variant<std::string, std::int64_t, std::uint64_t, double>;
std::string formatArgs(std::string_view format, const std::vector<FormatArg>& args);

template <class T>
FormatArg toFormatArg(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return std::int64_t(v ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        return double(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return std::int64_t(v);
    } else if constexpr (std::is_integral_v<T>) {
        return std::uint64_t(v);
    } else {
        return std::string(std::string_view(v));
    }
}

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return formatArgs(fmt, std::vector<FormatArg>{toFormatArg(args)...});
}

}  // namespace kit::text
