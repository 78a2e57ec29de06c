#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What one search for an item's external subtitle files starts from.
struct SubtitleSearch {
    std::string location;    // the item's location as the engine plays it ("file:///...", "http://...")
    std::string extraPaths;  // comma-separated folders, "." entries relative to the item's folder
    std::string rootPath;    // folder searched for items that are not local files; empty: none
    int threshold = 3;       // lowest priority kept
};

// The engine's defaults for the folder list and the threshold.
inline constexpr const char* kSubtitleExtraPaths = "./Subtitles, ./subtitles, ./Subs, ./subs";
inline constexpr int kSubtitleThreshold = 3;
inline constexpr std::size_t kMaxSubtitleCandidates = 128;

// Subtitle files for an item, best first. Priorities: 4 the name matches exactly, 3 it contains
// the item's name followed by a letter or digit, 2 it contains it otherwise, 1 no match in the
// item's own folder, 0 no match elsewhere; names compare lower-cased, as they are and also
// URL-decoded. Items that are not local files are looked for in rootPath under the last path
// element of their location. Reads folders: call it off the main loop.
std::vector<std::string> detectSubtitles(const SubtitleSearch& search);

// The priority of a subtitle file's lower-cased base name against the item's base name and its
// decoded form; inOwnFolder picks 1 or 0 when neither matches.
int subtitlePriority(const std::string& candidate, const std::string& itemBase,
                     const std::string& itemDecoded, bool inOwnFolder);

// "%XX" escapes and "+" decoded; anything else copied as it is.
std::string urlDecodeName(const std::string& text);

// The local path of a "file://" location, or nothing for any other kind of location.
std::optional<std::string> localPathOfLocation(const std::string& location);

}  // namespace engine
