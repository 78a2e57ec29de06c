#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

// The file manager's rows: one folder's entries, sorted the way the sort picker says.
namespace files {

// Keys of a manager entry (a dictionary per row).
inline constexpr const char* kFilePath = "filePath";
inline constexpr const char* kFilename = "filename";
inline constexpr const char* kFileSize = "fileSize";
inline constexpr const char* kFileModificationDate = "fileModificationDate";

struct Listing {
    std::vector<kit::Value> folders;
    std::vector<kit::Value> files;
};

// Reads `folderPath`: names in localized case-insensitive order, the password store's folder and
// the analytics file left out, and an empty "Inbox" folder too when `hideEmptyInbox`. Folders get
// "filePath" and "filename"; everything else also "fileSize" and "fileModificationDate".
Listing listFolder(const std::string& folderPath, bool hideEmptyInbox);

// The sort picker's rows: 0 name ascending, 1 name descending, 2 date ascending, 3 date descending,
// 4 size ascending, 5 size descending, 6 (and any other number) name ascending. Names compare
// localized and case-insensitive. The sort is stable: entries without the key (folders under a
// date or size order) keep their name order.
void sortEntries(std::vector<kit::Value>& entries, int sortType);

// "Empty", "%qu bytes", then "%.2f KB", "MB" or "GB" in steps of 1024.
std::string formattedFileSize(std::uint64_t size);

}  // namespace files
