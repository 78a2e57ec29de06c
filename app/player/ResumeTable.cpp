#include "app/player/ResumeTable.h"

#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Removes "user:password@" from the authority that follows the "://" at `schemeEnd`.
void removeUserInfoAt(std::string& s, std::size_t schemeEnd, bool throughFirstAt) {
    std::size_t start = schemeEnd + 3;
    std::size_t stop = s.find_first_of("/?#", start);
    if (stop == npos) stop = s.size();
    std::size_t at = throughFirstAt ? s.find('@', start) : s.rfind('@', stop == 0 ? 0 : stop - 1);
    if (at != npos && at >= start && at < stop) s.erase(start, at + 1 - start);
}

// Every URL inside the text loses its user information.
void removeNestedUserInfo(std::string& s, bool throughFirstAt) {
    for (std::size_t pos = s.find("://"); pos != npos; pos = s.find("://", pos + 3)) removeUserInfoAt(s, pos, throughFirstAt);
}

// The relay's source layouts ("src"), by protocol: where their credentials are.
std::string sourceWithoutCredentials(const std::string& protocol, std::string src) {
    if (protocol == "nfs") return src;  // server@export@size@path: nothing secret
    if (protocol == "afp" || protocol == "ftp") {
        // scheme://user:password@size@host/path: the user information ends at the first "@"
        removeNestedUserInfo(src, true);
    } else if (protocol == "box") {
        // name@access token@content URL
        auto fields = kit::text::split(src, "@");
        if (fields.size() >= 3) fields.erase(fields.begin() + 1);
        src = kit::text::join(fields, "@");
    } else {
        removeNestedUserInfo(src, false);
    }
    return src;
}

}  // namespace

std::string ResumeTable::keyForURL(std::string_view urlText) {
    std::string s(urlText);
    if (std::size_t scheme = s.find("://"); scheme != npos) removeUserInfoAt(s, scheme, false);

    // A relay URL: /readfile?protocol=...&src=...
    std::size_t query = s.find('?');
    if (query == npos || query < 9 || s.compare(query - 9, 9, "/readfile") != 0) return s;
    std::size_t end = s.find('#', query);
    if (end == npos) end = s.size();
    std::string protocol;
    std::size_t srcStart = npos, srcEnd = npos;
    for (std::size_t p = query + 1; p < end;) {
        std::size_t amp = s.find('&', p);
        if (amp == npos || amp > end) amp = end;
        std::string_view item(s.data() + p, amp - p);
        if (kit::text::hasPrefix(item, "protocol=")) protocol = std::string(item.substr(9));
        if (kit::text::hasPrefix(item, "src=") && srcStart == npos) {
            srcStart = p + 4;
            srcEnd = amp;
        }
        p = amp + 1;
    }
    if (srcStart == npos) return s;
    std::string src = sourceWithoutCredentials(protocol, s.substr(srcStart, srcEnd - srcStart));
    return s.substr(0, srcStart) + src + s.substr(srcEnd);
}

std::optional<std::string> ResumeTable::resumeKey(bool isBrowserFile, const std::optional<kit::URL>& url,
                                                  const std::optional<std::string>& localFile) {
    if (isBrowserFile) {
        if (!url || url->absoluteString().empty()) return std::nullopt;
        return keyForURL(url->absoluteString());
    }
    if (!localFile || localFile->empty()) return std::nullopt;
    return kit::text::lastPathComponent(*localFile);
}

void ResumeTable::store(const std::string& key, float fraction) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    kit::Value table = defaults.dictionaryForKey(settings::kRememberTimeDict);
    if (!table.isDictionary()) table = kit::Value::dictionary();
    table[key] = kit::Value(static_cast<double>(fraction));
    defaults.setObject(settings::kRememberTimeDict, std::move(table));
    defaults.synchronize();
}

float ResumeTable::fractionToResume(const std::string& key) {
    const kit::Value entry = kit::UserDefaults::standardUserDefaults().dictionaryForKey(settings::kRememberTimeDict)[key];
    if (!entry.isNumber()) return 0;
    float value = static_cast<float>(entry.toDouble());
    return value < kFinished ? value : 0;
}

float ResumeTable::fractionToResumeMovingLegacy(const std::string& fileName) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    // Only a number can be such a position: a file named like a setting leaves that setting alone.
    kit::Value legacy = defaults.objectForKey(fileName);
    if (!fileName.empty() && legacy.isNumber()) {
        kit::Value table = defaults.dictionaryForKey(settings::kRememberTimeDict);
        if (!table.isDictionary()) table = kit::Value::dictionary();
        table[fileName] = legacy;
        defaults.setObject(settings::kRememberTimeDict, std::move(table));
        defaults.removeObjectForKey(fileName);
        defaults.synchronize();
    }
    return fractionToResume(fileName);
}
