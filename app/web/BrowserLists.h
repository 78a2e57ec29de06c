#pragma once
#include <cstddef>
#include <string>

#include "kit/foundation/Value.h"

// The browser's history and bookmarks: arrays of dictionaries in property-list files of the app's
// data folder (Library, not the caches the system may empty), each written whole and atomically.
namespace web {

inline constexpr const char* kHistoryTitle = "historyTitle";
inline constexpr const char* kHistoryURL = "historyURL";
inline constexpr const char* kBookmarkTitle = "bookmarkTitle";
inline constexpr const char* kBookmarkURL = "bookmarkURL";
inline constexpr const char* kBookmarkFolderName = "Bookmark";

// The history keeps the newest entries up to this many; recording one more drops the oldest.
inline constexpr std::size_t kHistoryLimit = 500;

std::string historyFile();     // <Library>/History.plist
std::string bookmarkFolder();  // <Library>/Bookmark
std::string bookmarkFile();    // <Library>/Bookmark/Bookmark.plist

struct StoredList {
    kit::Value list = kit::Value::array();
    bool exists = false;
    // The file is there but holds no array: it is left as it is, and the screens say so.
    bool unreadable = false;
};
// A missing or empty file is an empty list.
StoredList readList(const std::string& path);
bool writeList(const std::string& path, const kit::Value& list);

// Says that a list file cannot be read ("The bookmark file cannot be read."): it is kept as it is.
void reportUnreadable(const std::string& message);

// Records a visited page at the top of the history (newest first), within the limit.
void recordHistory(kit::Value& history, const std::string& title, const std::string& url);

}  // namespace web
