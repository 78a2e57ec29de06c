#include "app/player/PlaylistScanner.h"

namespace {
unsigned char byteAt(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::size_t PlaylistScanner::whitespaceLength(std::string_view text, std::size_t at) {
    const unsigned char b0 = byteAt(text, at), b1 = byteAt(text, at + 1), b2 = byteAt(text, at + 2);
    if (at >= text.size()) return 0;
    if (b0 == ' ' || b0 == '\t') return 1;
    if (b0 == 0xC2 && b1 == 0xA0) return 2;                                     // U+00A0
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;                       // U+1680
    if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xAF)) // U+2000..200A, U+202F
        return 3;
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
    return 0;
}

std::size_t PlaylistScanner::lineEndLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const unsigned char b0 = byteAt(text, at), b1 = byteAt(text, at + 1), b2 = byteAt(text, at + 2);
    if (b0 >= 0x0A && b0 <= 0x0D) return 1;
    if (b0 == 0xC2 && b1 == 0x85) return 2;                                   // U+0085
    if (b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9)) return 3;    // U+2028, U+2029
    return 0;
}

std::size_t PlaylistScanner::skipSeparators(std::size_t from) const {
    while (from < text.size()) {
        std::size_t n = whitespaceLength(text, from);
        if (!n) n = lineEndLength(text, from);
        if (!n) break;
        from += n;
    }
    return from;
}

std::size_t PlaylistScanner::lineEnd(std::size_t from) const {
    while (from < text.size() && !lineEndLength(text, from)) ++from;
    return from < text.size() ? from : text.size();
}

bool PlaylistScanner::matchesAt(std::string_view token, std::size_t at) const {
    if (at > text.size() || text.size() - at < token.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        char a = text[at + i], b = token[i];
        if (caseSensitive ? a != b : lower(a) != lower(b)) return false;
    }
    return true;
}

std::size_t PlaylistScanner::find(std::string_view token, std::size_t from) const {
    if (token.empty() || token.size() > text.size()) return std::string_view::npos;
    for (std::size_t at = from; at + token.size() <= text.size(); ++at)
        if (matchesAt(token, at)) return at;
    return std::string_view::npos;
}

bool PlaylistScanner::scanString(std::string_view token) {
    std::size_t at = skipSeparators(location);
    if (!matchesAt(token, at)) return false;
    location = at + token.size();
    return true;
}

bool PlaylistScanner::scanUpToString(std::string_view token, std::string* into) {
    std::size_t at = skipSeparators(location);
    std::size_t end = find(token, at);
    if (end == std::string_view::npos) end = text.size();
    if (end == at) return false;
    if (into) into->assign(text.substr(at, end - at));
    location = end;
    return true;
}

bool PlaylistScanner::scanRestOfLine(std::string* into) {
    std::size_t at = skipSeparators(location);
    std::size_t end = lineEnd(at);
    if (end == at) return false;
    if (into) into->assign(text.substr(at, end - at));
    location = end;
    return true;
}
