#include "engine/SubtitleDetect.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "engine/EngineLog.h"
#include "engine/Escapes.h"

namespace engine {
namespace {

constexpr std::array<const char*, 22> kExtensions = {
    "idx", "sub", "srt", "ssa", "ass", "smi", "utf", "utf8", "utf-8", "rt", "aqt",
    "txt", "usf", "jss", "cdg", "psb", "mpsub", "mpl2", "pjs", "dks", "stl", "vtt"};

struct Candidate {
    int priority;
    std::string path;
    std::string extension;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isSubtitleExtension(const std::string& ext) {
    return std::any_of(kExtensions.begin(), kExtensions.end(),
                       [&](const char* e) { return strcasecmp(e, ext.c_str()) == 0; });
}

// The priority of a name that contains `base`: 3 when a letter or digit comes anywhere after
// the first occurrence, 2 when not; nothing when it does not contain it.
std::optional<int> containsPriority(const std::string& candidate, const std::string& base) {
    std::size_t pos = candidate.find(base);
    if (pos == std::string::npos) return std::nullopt;
    for (std::size_t i = pos + base.size(); i < candidate.size(); ++i) {
        if (std::isalnum(static_cast<unsigned char>(candidate[i]))) return 3;
    }
    return 2;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> folderList(const std::string& itemFolder, const std::string& extra) {
    std::vector<std::string> folders{itemFolder};
    std::size_t i = 0;
    while (i <= extra.size()) {
        std::size_t comma = extra.find(',', i);
        std::string entry = extra.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        i = comma == std::string::npos ? extra.size() + 1 : comma + 1;
        while (i < extra.size() && extra[i] == ' ') ++i;  // spaces after a comma are skipped
        std::size_t first = entry.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        entry = entry.substr(first);
        if (entry[0] == '.') entry = itemFolder + entry;
        if (entry == itemFolder) continue;
        folders.push_back(entry);
    }
    return folders;
}

}  // namespace

std::string urlDecodeName(const std::string& text) { return *percentDecode(text, true, false); }

std::optional<std::string> localPathOfLocation(const std::string& location) {
    static const std::string prefix = "file://";
    if (location.size() < prefix.size() || strncasecmp(location.c_str(), prefix.c_str(), prefix.size()) != 0)
        return std::nullopt;
    std::string rest = location.substr(prefix.size());
    // "file://localhost/path" and "file:///path" both name /path.
    if (!rest.empty() && rest[0] != '/') {
        std::size_t slash = rest.find('/');
        if (slash == std::string::npos || strncasecmp(rest.c_str(), "localhost", slash) != 0) return std::nullopt;
        rest = rest.substr(slash);
    }
    std::size_t cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest = rest.substr(0, cut);
    return *percentDecode(rest, false, false);
}

int subtitlePriority(const std::string& candidate, const std::string& itemBase,
                     const std::string& itemDecoded, bool inOwnFolder) {
    if (candidate == itemBase || candidate == itemDecoded) return 4;
    if (auto p = containsPriority(candidate, itemBase)) return *p;
    if (auto p = containsPriority(candidate, itemDecoded)) return *p;
    return inOwnFolder ? 1 : 0;
}

std::vector<std::string> detectSubtitles(const SubtitleSearch& search) {
    if (search.threshold == 0 || search.location.empty()) return {};

    std::optional<std::string> local = localPathOfLocation(search.location);
    EngineLog::log(LogLevel::Debug, "subtitles_Detect psz_name_org:" + search.location +
                                        ",psz_fname:" + local.value_or("(null)"));
    std::string working;
    if (local) {
        working = *local;
    } else {
        std::size_t slash = search.location.rfind('/');
        std::string tail = slash == std::string::npos ? "/" + search.location : search.location.substr(slash);
        if (search.rootPath.empty()) {
            EngineLog::log(LogLevel::Debug, "subtitles_Detect temp_dir:(null)");
            return {};
        }
        working = search.rootPath + tail;
    }

    std::size_t slash = working.rfind('/');
    std::string itemFolder = slash == std::string::npos ? "./" : working.substr(0, slash + 1);
    std::string fileName = slash == std::string::npos ? working : working.substr(slash + 1);
    std::size_t dot = fileName.rfind('.');
    std::string base = dot == std::string::npos ? fileName : lower(fileName.substr(0, dot));
    std::string decoded = urlDecodeName(base);
    EngineLog::log(LogLevel::Debug, "f_fname_noext:" + base + ",f_fname_decode:" + decoded);

    std::vector<Candidate> kept;
    for (const std::string& folder : folderList(itemFolder, search.extraPaths)) {
        if (kept.size() >= kMaxSubtitleCandidates) break;
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        EngineLog::log(LogLevel::Debug, "looking for a subtitle file in " + folder);
        const bool ownFolder = folder == itemFolder;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.empty() || name[0] == '.') continue;
            std::size_t edot = name.rfind('.');
            if (edot == std::string::npos) continue;
            std::string ext = name.substr(edot + 1);
            if (!isSubtitleExtension(ext)) continue;
            std::string candidateBase = lower(name.substr(0, edot));
            int priority = subtitlePriority(candidateBase, base, decoded, ownFolder);
            if (priority < search.threshold) continue;
            std::string path = joinPath(folder, name);
            if (path == working) continue;
            struct stat st {};
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                EngineLog::log(LogLevel::Debug, "stat failed (autodetecting subtitle: " + path +
                                                    " with priority " + std::to_string(priority) + ")");
                continue;
            }
            EngineLog::log(LogLevel::Debug,
                           "autodetected subtitle: " + path + " with priority " + std::to_string(priority));
            kept.push_back({priority, path, lower(ext)});
            if (kept.size() >= kMaxSubtitleCandidates) break;
        }
        closedir(dir);
    }

    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.path < b.path;
    });

    std::vector<std::string> result;
    for (const Candidate& c : kept) {
        if (c.extension == "sub") {
            bool hasIdx = std::any_of(kept.begin(), kept.end(), [&](const Candidate& o) {
                return o.extension == "idx" && o.path.size() == c.path.size() &&
                       strncasecmp(o.path.c_str(), c.path.c_str(), c.path.size() - 3) == 0;
            });
            if (hasIdx) continue;
        }
        if (c.extension == "cdg" && c.priority < 4) continue;
        result.push_back(c.path);
    }
    return result;
}

}  // namespace engine
