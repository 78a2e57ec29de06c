#include "app/shell/PasswordStore.h"

#include <sys/stat.h>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Crypto.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"

namespace {

constexpr unsigned kFileMode = 0600;
constexpr unsigned kFolderMode = 0700;

void markEncrypted() {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    defaults.setObject(settings::kIsEncrypted, kit::Value("YES"));
    defaults.synchronize();
}

}  // namespace

std::string PasswordStore::folder() { return kit::Paths::documents() + "/_Configure_"; }
std::string PasswordStore::path() { return folder() + "/.Password.plist"; }

std::optional<kit::Value> PasswordStore::read() {
    auto store = kit::Value::readFile(path());
    if (!store || !store->isDictionary()) return std::nullopt;
    return store;
}

std::optional<std::string> PasswordStore::lookup(const std::optional<kit::Value>& store, std::string_view key) {
    if (!store) return std::nullopt;
    const auto& v = (*store)[key];
    if (!v.isString()) return std::nullopt;
    return v.str();
}

std::optional<std::string> PasswordStore::lookup(std::string_view key) { return lookup(read(), key); }

std::string PasswordStore::storedForm(std::string_view password) {
    return kit::AESBase64::encryptString(password, settings::passwordStoreKey(), true);
}

bool PasswordStore::matches(const std::optional<std::string>& stored, std::string_view typed) {
    return stored && *stored == storedForm(typed);
}

bool PasswordStore::check(std::string_view typed, std::string_view key) { return matches(lookup(key), typed); }

bool PasswordStore::write(const kit::Value& store) {
    auto xml = store.toXMLPlist();
    return kit::writeFileAtomically(path(), xml.data(), xml.size(), kFileMode);
}

bool PasswordStore::set(std::string_view key, std::string_view typed) {
    auto store = read();
    if (!store) return false;
    (*store)[key] = kit::Value(storedForm(typed));
    if (!write(*store)) return false;
    // Every value is in stored form now; after a reset of all settings ("isEncrypted" "NO" over
    // an emptied store) the next launch must not encrypt this one a second time.
    if (!settings::isOn(settings::kIsEncrypted)) markEncrypted();
    return true;
}

bool PasswordStore::clear(std::string_view key) {
    auto store = read();
    if (!store) return false;
    store->erase(key);
    return write(*store);
}

bool PasswordStore::update(const std::function<bool(kit::Value& store)>& change) {
    auto store = read();
    if (!store) return false;
    if (!change(*store)) return true;
    return write(*store);
}

bool PasswordStore::empty() {
    if (!read()) return false;
    return write(kit::Value::dictionary());
}

void PasswordStore::createOrConvert() {
    bool exists = kit::FileManager::fileExists(path());
    if (exists) {
        if (!settings::isOff(settings::kIsEncrypted)) return;
        // Written by an older version: its values are plain passwords.
        auto store = read();
        if (!store) return;  // unreadable: left as it is, counts as holding no password
        for (auto& [key, value] : store->dict())
            if (key != kDefault && value.isString()) value = kit::Value(storedForm(value.str()));
        if (write(*store)) markEncrypted();
        return;
    }
    kit::FileManager::createDirectory(folder(), true);
    ::chmod(folder().c_str(), kFolderMode);
    write(kit::Value::dictionary({{std::string(kDefault), kit::Value(std::string(kDefault))}}));
    markEncrypted();
}
