#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

// Marked positions inside local files: the settings dictionary "BookmarkDict" from a file's full
// path to its bookmarks, oldest first, each {"position": milliseconds, "createtime": date}.
// Every change saves the settings store at once. Main thread.
class BookmarkTable {
public:
    static void add(const std::string& filePath, std::int64_t positionMilliseconds,
                    kit::Value::Date createTime = kit::Value::Date::now());
    static std::vector<kit::Value> bookmarks(const std::string& filePath);
    // Removes one bookmark; the remaining list (also when empty) stays stored under the path.
    // False when there is no bookmark at that index.
    static bool remove(const std::string& filePath, std::size_t index);
    // Stores a file's whole list (also when empty).
    static void store(const std::string& filePath, std::vector<kit::Value> list);
};
