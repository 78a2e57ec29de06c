#include "app/settings/ServerCredentials.h"

#include "kit/foundation/Keychain.h"
#include "kit/foundation/UserDefaults.h"

namespace credentials {

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

constexpr std::string_view kPasswd = "passwd";

std::string recordKey(const kit::Value& record) {
    return record["serverAddress"].toText().value_or("") + "\n" + record["userName"].toText().value_or("");
}

std::string passwordOf(std::string_view settingsKey, std::string_view itemKey) {
    return kit::Keychain::get(kService, account(settingsKey, itemKey)).value_or("");
}

void keepPassword(std::string_view settingsKey, std::string_view itemKey, const std::string& password) {
    if (password.empty())
        kit::Keychain::remove(kService, account(settingsKey, itemKey));
    else
        kit::Keychain::set(kService, account(settingsKey, itemKey), password);
}

// The item with an empty text in the password's place (an array shorter than that is kept as it is).
kit::Value withoutPassword(kit::Value item, std::size_t passwordIndex) {
    if (!item.isArray() || item.size() <= passwordIndex) return item;
    item.arr()[passwordIndex] = kit::Value("");
    return item;
}

}  // namespace

std::string account(std::string_view settingsKey, std::string_view itemKey) {
    return std::string(settingsKey) + "\n" + std::string(itemKey);
}

kit::Value readItems(std::string_view settingsKey, std::size_t passwordIndex) {
    auto stored = defaults().dictionaryForKey(settingsKey);
    if (stored.isNull()) return stored;
    bool moved = false;
    auto out = stored;
    for (auto& [key, item] : out.dict()) {
        if (!item.isArray() || item.size() <= passwordIndex) continue;
        auto clear = item[passwordIndex].toText().value_or("");
        if (!clear.empty()) {
            keepPassword(settingsKey, key, clear);
            stored.dict()[key] = withoutPassword(item, passwordIndex);
            moved = true;
        } else {
            item.arr()[passwordIndex] = kit::Value(passwordOf(settingsKey, key));
        }
    }
    if (moved) defaults().setObject(settingsKey, stored);
    return out;
}

void writeItem(std::string_view settingsKey, const std::string& itemKey, kit::Value item, std::size_t passwordIndex) {
    auto stored = defaults().dictionaryForKey(settingsKey);
    if (stored.isNull()) stored = kit::Value::dictionary();
    if (item.isArray() && item.size() > passwordIndex)
        keepPassword(settingsKey, itemKey, item[passwordIndex].toText().value_or(""));
    stored[itemKey] = withoutPassword(std::move(item), passwordIndex);
    defaults().setObject(settingsKey, stored);
}

void removeItem(std::string_view settingsKey, const std::string& itemKey) {
    auto stored = defaults().dictionaryForKey(settingsKey);
    kit::Keychain::remove(kService, account(settingsKey, itemKey));
    if (stored.isNull()) return;
    stored.erase(itemKey);
    defaults().setObject(settingsKey, stored);
}

kit::Value readHostLogin(std::string_view host) {
    auto all = defaults().dictionaryForKey(kHostLogins);
    if (all.isNull() || !all[host].isDictionary()) return kit::Value();
    auto record = all[host];
    auto clear = record[kPasswd].toText().value_or("");
    if (!clear.empty()) {
        // Written with its password by an earlier build or by hand: the keychain takes it.
        keepPassword(kHostLogins, host, clear);
        all[std::string(host)][kPasswd] = kit::Value("");
        defaults().setObject(kHostLogins, all);
        return record;
    }
    record[kPasswd] = kit::Value(passwordOf(kHostLogins, host));
    return record;
}

void writeHostLogin(std::string_view host, kit::Value record) {
    auto all = defaults().dictionaryForKey(kHostLogins);
    if (all.isNull()) all = kit::Value::dictionary();
    keepPassword(kHostLogins, host, record[kPasswd].toText().value_or(""));
    record[kPasswd] = kit::Value("");
    all[std::string(host)] = std::move(record);
    defaults().setObject(kHostLogins, all);
}

void removeHostLogin(std::string_view host) {
    kit::Keychain::remove(kService, account(kHostLogins, host));
    auto all = defaults().dictionaryForKey(kHostLogins);
    if (all.isNull()) return;
    all.erase(std::string(host));
    defaults().setObject(kHostLogins, all);
}

kit::Value readRecords(std::string_view settingsKey) {
    auto stored = defaults().arrayForKey(settingsKey);
    if (stored.isNull()) return stored;
    bool moved = false;
    auto out = stored;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& record = out.arr()[i];
        if (!record.isDictionary()) continue;
        auto clear = record[kPasswd].toText().value_or("");
        if (!clear.empty()) {
            keepPassword(settingsKey, recordKey(record), clear);
            stored.arr()[i][kPasswd] = kit::Value("");
            moved = true;
        } else {
            record[kPasswd] = kit::Value(passwordOf(settingsKey, recordKey(record)));
        }
    }
    if (moved) defaults().setObject(settingsKey, stored);
    return out;
}

void writeRecords(std::string_view settingsKey, const kit::Value& records) {
    auto stored = records;
    for (auto& record : stored.arr()) {
        if (!record.isDictionary()) continue;
        keepPassword(settingsKey, recordKey(record), record[kPasswd].toText().value_or(""));
        record[kPasswd] = kit::Value("");
    }
    defaults().setObject(settingsKey, stored);
}

void forgetRecordPassword(std::string_view settingsKey, const kit::Value& record) {
    kit::Keychain::remove(kService, account(settingsKey, recordKey(record)));
}

kit::Value updatedRecords(const kit::Value& stored, const kit::Value& edited, const kit::Value& record) {
    kit::Value list = stored.isArray() ? stored : kit::Value::array();
    auto& items = list.arr();
    if (edited.isDictionary()) {
        bool replaced = false;
        for (auto& r : items)
            if (r == edited) {
                r = record;
                replaced = true;
                break;
            }
        if (!replaced) items.push_back(record);
    } else {
        for (auto it = items.begin(); it != items.end();) it = *it == record ? items.erase(it) : std::next(it);
        items.push_back(record);
    }
    return list;
}

}  // namespace credentials
