#include "app/files/FolderPasswordKeys.h"

#include <string>
#include <vector>

#include "kit/foundation/Text.h"

namespace files {

namespace {
// Folder keys start with "/"; the root's key is empty and the store's own entries have none.
bool isFolderKey(std::string_view key) { return key.size() > 1 && key.front() == '/'; }

std::string trimmed(std::string_view key) {
    while (key.size() > 1 && key.back() == '/') key.remove_suffix(1);
    return std::string(key);
}

// The key itself, or a key below it (with or without a trailing "/").
bool isSameOrBelow(std::string_view key, const std::string& folder) {
    return trimmed(key) == folder || kit::text::hasPrefix(key, folder + "/");
}
}  // namespace

bool isHeldBack(const kit::Value& store, std::string_view folderKey) {
    if (!store.isDictionary()) return false;
    for (auto& [key, value] : store.dict())
        if (kit::text::hasPrefix(key, folderKey)) return true;
    return false;
}

bool hasProtectedFolderBelow(const kit::Value& store, std::string_view folderKey) {
    if (!store.isDictionary() || !isFolderKey(folderKey)) return false;
    std::string below = trimmed(folderKey) + "/";
    for (auto& [key, value] : store.dict())
        if (kit::text::hasPrefix(key, below) && key.size() > below.size()) return true;
    return false;
}

bool moveFolderKeys(kit::Value& store, std::string_view oldKey, std::string_view newKey) {
    if (!store.isDictionary() || !isFolderKey(oldKey) || !isFolderKey(newKey)) return false;
    std::string from = trimmed(oldKey), to = trimmed(newKey);
    if (from == to) return false;
    std::vector<std::pair<std::string, kit::Value>> moved;
    for (auto& [key, value] : store.dict())
        if (isSameOrBelow(key, from)) moved.emplace_back(key, value);
    for (auto& [key, value] : moved) {
        store.erase(key);
        store[to + key.substr(from.size())] = value;
    }
    return !moved.empty();
}

bool removeFolderKeys(kit::Value& store, std::string_view folderKey) {
    if (!store.isDictionary() || !isFolderKey(folderKey)) return false;
    std::string folder = trimmed(folderKey);
    std::vector<std::string> gone;
    for (auto& [key, value] : store.dict())
        if (isSameOrBelow(key, folder)) gone.push_back(key);
    for (auto& key : gone) store.erase(key);
    return !gone.empty();
}

}  // namespace files
