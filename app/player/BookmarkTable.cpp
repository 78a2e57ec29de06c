#include "app/player/BookmarkTable.h"

#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"

namespace {

kit::Value table() {
    kit::Value t = kit::UserDefaults::standardUserDefaults().dictionaryForKey(settings::kBookmarkDict);
    return t.isDictionary() ? t : kit::Value::dictionary();
}

void save(kit::Value t) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    defaults.setObject(settings::kBookmarkDict, std::move(t));
    defaults.synchronize();
}

}  // namespace

void BookmarkTable::add(const std::string& filePath, std::int64_t positionMilliseconds, kit::Value::Date createTime) {
    kit::Value t = table();
    kit::Value list = t[filePath].isArray() ? t[filePath] : kit::Value::array();
    list.push_back(kit::Value::dictionary({{"position", kit::Value(static_cast<long long>(positionMilliseconds))},
                                           {"createtime", kit::Value(createTime)}}));
    t[filePath] = std::move(list);
    save(std::move(t));
}

std::vector<kit::Value> BookmarkTable::bookmarks(const std::string& filePath) {
    const kit::Value t = table();
    const kit::Value& list = t[filePath];
    return list.isArray() ? list.arr() : std::vector<kit::Value>{};
}

bool BookmarkTable::remove(const std::string& filePath, std::size_t index) {
    kit::Value t = table();
    if (!t[filePath].isArray() || index >= t[filePath].size()) return false;
    auto& items = t[filePath].arr();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    save(std::move(t));
    return true;
}

void BookmarkTable::store(const std::string& filePath, std::vector<kit::Value> list) {
    kit::Value t = table();
    t[filePath] = kit::Value(std::move(list));
    save(std::move(t));
}
