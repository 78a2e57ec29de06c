#include "app/files/FileListing.h"

#include <algorithm>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"

namespace files {

namespace {
bool isHiddenName(const std::string& name) { return name == ".oogleanalytics.sql" || name == "_Configure_"; }
}  // namespace

Listing listFolder(const std::string& folderPath, bool hideEmptyInbox) {
    Listing listing;
    auto names = kit::FileManager::contentsOfDirectory(folderPath);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return kit::text::compareLocalizedCaseInsensitive(a, b) < 0;
    });
    for (auto& name : names) {
        if (isHiddenName(name)) continue;
        std::string path = kit::text::appendingPathComponent(folderPath, name);
        bool isDirectory = false;
        if (!kit::FileManager::fileExists(path, &isDirectory)) isDirectory = false;
        if (isDirectory) {
            if (hideEmptyInbox && name == "Inbox" && kit::FileManager::contentsOfDirectory(path).empty()) continue;
            listing.folders.push_back(kit::Value::dictionary({{kFilePath, path}, {kFilename, name}}));
            continue;
        }
        auto attributes = kit::FileManager::attributesOfItem(path);
        listing.files.push_back(kit::Value::dictionary({
            {kFilePath, path},
            {kFilename, name},
            {kFileSize, kit::Value(attributes ? attributes->size : 0ULL)},
            {kFileModificationDate, kit::Value(attributes ? attributes->modificationDate : kit::Value::Date{})},
        }));
    }
    return listing;
}

void sortEntries(std::vector<kit::Value>& entries, int sortType) {
    enum class Key { Name, Date, Size };
    Key key = Key::Name;
    bool descending = false;
    switch (sortType) {
    case 1: descending = true; break;
    case 2: key = Key::Date; break;
    case 3: key = Key::Date; descending = true; break;
    case 4: key = Key::Size; break;
    case 5: key = Key::Size; descending = true; break;
    default: break;
    }
    auto compare = [key](const kit::Value& a, const kit::Value& b) -> int {
        switch (key) {
        case Key::Name:
            return kit::text::compareLocalizedCaseInsensitive(a[kFilename].str(), b[kFilename].str());
        case Key::Date: {
            auto x = a[kFileModificationDate].date(), y = b[kFileModificationDate].date();
            return x < y ? -1 : y < x ? 1 : 0;
        }
        case Key::Size: {
            auto x = a[kFileSize].toInteger(), y = b[kFileSize].toInteger();
            return x < y ? -1 : y < x ? 1 : 0;
        }
        }
        return 0;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const kit::Value& a, const kit::Value& b) {
        int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
}

std::string formattedFileSize(std::uint64_t size) {
    constexpr double KB = 1024.0, MB = 1048576.0, GB = 1073741824.0;
    if (size == 0) return kit::localized("Empty");
    if (size < 1024) return kit::text::format(kit::localized("%qu bytes"), size);
    if (size < 1048576) return kit::text::format(kit::localized("%.2f KB"), double(size) / KB);
    if (size < 1073741824) return kit::text::format(kit::localized("%.2f MB"), double(size) / MB);
    return kit::text::format(kit::localized("%.2f GB"), double(size) / GB);
}

}  // namespace files
