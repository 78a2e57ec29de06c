#include "app/web/BrowserLists.h"

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/ui/AlertView.h"

namespace web {

std::string historyFile() { return kit::text::appendingPathComponent(kit::Paths::library(), "History.plist"); }

std::string bookmarkFolder() { return kit::text::appendingPathComponent(kit::Paths::library(), kBookmarkFolderName); }

std::string bookmarkFile() { return kit::text::format("%@/Bookmark.plist", bookmarkFolder()); }

StoredList readList(const std::string& path) {
    StoredList out;
    auto attributes = kit::FileManager::attributesOfItem(path);
    if (!attributes) return out;
    out.exists = true;
    if (attributes->type == kit::FileAttributes::Type::Regular && attributes->size == 0) return out;
    auto value = kit::Value::readFile(path);
    if (value && value->isArray()) {
        out.list = std::move(*value);
    } else {
        out.unreadable = true;
    }
    return out;
}

bool writeList(const std::string& path, const kit::Value& list) { return list.writeFile(path, kit::Value::Format::XML); }

void reportUnreadable(const std::string& message) {
    auto alert = std::make_shared<kit::AlertView>(kit::localized("Warning"), kit::localized(message), nullptr,
                                                  kit::localized("OK"));
    alert->show();
}

void recordHistory(kit::Value& history, const std::string& title, const std::string& url) {
    if (!history.isArray()) history = kit::Value::array();
    auto& items = history.arr();
    items.insert(items.begin(), kit::Value::dictionary({{kHistoryTitle, kit::Value(title)}, {kHistoryURL, kit::Value(url)}}));
    if (items.size() > kHistoryLimit) items.resize(kHistoryLimit);
}

}  // namespace web
