#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Reads playlist text token by token. Before every token it skips whitespace (the Unicode space
// separators and tab) and line ends (U+000A to U+000D, U+0085, U+2028, U+2029). The text is
// UTF-8; bytes that are not valid UTF-8 are ordinary characters. Tokens are ASCII; without case
// sensitivity they match in any letter case.
class PlaylistScanner {
public:
    PlaylistScanner(std::string_view text, bool caseSensitive) : text(text), caseSensitive(caseSensitive) {}

    std::size_t scanLocation() const { return location; }
    void setScanLocation(std::size_t at) { location = at < text.size() ? at : text.size(); }
    // True when only whitespace and line ends are left.
    bool isAtEnd() const { return skipSeparators(location) == text.size(); }

    // Skips separators, then steps over the token when it stands there; otherwise nothing moves.
    bool scanString(std::string_view token);
    // Skips separators, then takes the text up to the token (or the end); false, and nothing
    // moves, when there is no text before the token.
    bool scanUpToString(std::string_view token, std::string* into);
    // Skips separators, then takes the rest of the line (up to, not including, its line end).
    bool scanRestOfLine(std::string* into);

    // Where the token next occurs at or after `from`, or npos.
    std::size_t find(std::string_view token, std::size_t from) const;
    // The position of the line end at or after `from` (or the end of the text).
    std::size_t lineEnd(std::size_t from) const;
    std::size_t skipSeparators(std::size_t from) const;

    // Byte lengths of the separator at `at`, or 0.
    static std::size_t whitespaceLength(std::string_view text, std::size_t at);
    static std::size_t lineEndLength(std::string_view text, std::size_t at);

private:
    bool matchesAt(std::string_view token, std::size_t at) const;

    std::string_view text;
    bool caseSensitive;
    std::size_t location = 0;
};
