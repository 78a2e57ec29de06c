#pragma once
#include <string_view>

#include "kit/foundation/Value.h"

// Folder passwords in the password store's dictionary: a folder's key is its path below the media
// root ("/Movies/Kids"). These keep the keys in step with the folders on disk.
namespace files {

// Whether the paste and the toolbar deletion leave a folder alone: some key of the store begins
// with the folder's key, as plain text (so a protected folder below it counts, and so does a
// protected sibling whose name starts with the folder's name).
bool isHeldBack(const kit::Value& store, std::string_view folderKey);

// Whether a protected folder lies below the folder.
bool hasProtectedFolderBelow(const kit::Value& store, std::string_view folderKey);

// A folder renamed or moved: its own key and the keys of the folders below it follow it.
// Returns whether the store changed.
bool moveFolderKeys(kit::Value& store, std::string_view oldKey, std::string_view newKey);

// A folder deleted: its key and those of the folders below it leave the store.
bool removeFolderKeys(kit::Value& store, std::string_view folderKey);

}  // namespace files
