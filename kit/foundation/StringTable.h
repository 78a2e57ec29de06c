#pragma once
#include <string>
#include <string_view>

namespace kit {

// The app's texts: the English text is the key, and a missing translation gives the key itself.
// Translations live in resources/strings/<language>.strings ("key" = "value"; lines).
class StringTable {
public:
    // Loads the table of a language ("de", "fr"...) over the English one (resources/strings/en.strings),
    // which holds the English texts of the keys that are not English texts themselves.
    static void load(std::string_view language);
    // The language of the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), loaded on first use.
    static void loadDefault();
    static std::string lookup(std::string_view key);
    // Parses the text of a .strings file into the table (tests).
    static void loadFromText(std::string_view text);
};

// The text to show for an English text (the phone's localized-string lookup).
inline std::string localized(std::string_view key) { return StringTable::lookup(key); }

}  // namespace kit
