#include "kit/foundation/StringTable.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"

namespace kit {

namespace {
std::shared_mutex tableMutex;
std::map<std::string, std::string, std::less<>>& table() {
    static auto* t = new std::map<std::string, std::string, std::less<>>();
    return *t;
}
std::once_flag defaultOnce;

// Reads one quoted text with the C escapes (\n, \r, \t, \", \\), starting at the opening quote.
bool readQuoted(std::string_view s, std::size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c == '\\' && i < s.size()) {
            char e = s[i++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: out += e;
            }
        } else {
            out += c;
        }
    }
    return false;
}
}  // namespace

void StringTable::loadFromText(std::string_view s) {
    std::map<std::string, std::string, std::less<>> parsed;
    std::size_t i = 0;
    while (i < s.size()) {
        // skip blanks and comments
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == ';') {
            ++i;
            continue;
        }
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string_view::npos) break;
            i += 2;
            continue;
        }
        std::string key, value;
        if (!readQuoted(s, i, key)) break;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size() || s[i] != '=') break;
        ++i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (!readQuoted(s, i, value)) break;
        parsed[key] = value;
    }
    std::unique_lock lock(tableMutex);
    table() = std::move(parsed);
}

void StringTable::load(std::string_view language) {
    // English texts are their own keys; the English table holds only the texts whose key is no
    // English text ("First launch title start"), and every other language falls back to it.
    std::string lang(language);
    std::string text = FileManager::readFile(Paths::resources() + "/strings/en.strings").value_or("");
    if (!lang.empty() && lang != "en" && lang.find('/') == std::string::npos)
        text += "\n" + FileManager::readFile(Paths::resources() + "/strings/" + lang + ".strings").value_or("");
    loadFromText(text);
}

void StringTable::loadDefault() {
    std::string lang;
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            lang = v;
            break;
        }
    }
    auto cut = lang.find_first_of("_.:@");
    if (cut != std::string::npos) lang = lang.substr(0, cut);
    if (lang == "C" || lang == "POSIX") lang = "en";
    load(lang);
}

std::string StringTable::lookup(std::string_view key) {
    std::call_once(defaultOnce, [] {
        if (table().empty()) loadDefault();
    });
    std::shared_lock lock(tableMutex);
    auto it = table().find(key);
    if (it == table().end() || it->second.empty()) return std::string(key);
    return it->second;
}

}  // namespace kit
