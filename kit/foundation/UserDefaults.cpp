#include "kit/foundation/UserDefaults.h"

#include <cstdlib>

#include "kit/foundation/RunLoop.h"

namespace kit {

UserDefaults& UserDefaults::standardUserDefaults() {
    static auto* defaults = new UserDefaults();
    return *defaults;
}

void UserDefaults::open(const std::string& filePath) {
    std::unique_lock lock(m);
    path = filePath;
    auto loaded = Value::readFile(path);
    store = (loaded && loaded->isDictionary()) ? std::move(*loaded) : Value::dictionary();
    dirty = false;
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::shared_lock lock(m);
    return store[key];
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    return objectForKey(key).toText();
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).toInteger(); }

double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).toDouble(); }

bool UserDefaults::boolForKey(std::string_view key) const {
    Value v = objectForKey(key);
    if (v.type() == Value::Type::Bool) return v.boolean();
    if (v.isNumber()) return v.toDouble() != 0;
    if (v.isString()) {
        const std::string& s = v.str();
        if (s.empty()) return false;
        char c = s[0];
        if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
        return std::strtoll(s.c_str(), nullptr, 10) != 0;
    }
    return false;
}

Value UserDefaults::arrayForKey(std::string_view key) const {
    Value v = objectForKey(key);
    return v.isArray() ? v : Value();
}

Value UserDefaults::dictionaryForKey(std::string_view key) const {
    Value v = objectForKey(key);
    return v.isDictionary() ? v : Value();
}

bool UserDefaults::hasKey(std::string_view key) const {
    std::shared_lock lock(m);
    return store.contains(key);
}

void UserDefaults::setObject(std::string_view key, Value value) {
    {
        std::unique_lock lock(m);
        if (value.isNull())
            store.erase(key);
        else
            store[key] = std::move(value);
    }
    changed();
}

void UserDefaults::removeObjectForKey(std::string_view key) { setObject(key, Value()); }

void UserDefaults::removeAll() {
    {
        std::unique_lock lock(m);
        store = Value::dictionary();
    }
    changed();
}

void UserDefaults::changed() {
    bool schedule = false;
    {
        std::unique_lock lock(m);
        dirty = true;
        if (!saveScheduled && !path.empty()) schedule = saveScheduled = true;
    }
    // Many changes in one handler are written once, when the main loop is next idle.
    if (schedule) dispatchMain([this] { synchronize(); });
}

bool UserDefaults::synchronize() {
    std::lock_guard writing(writeMutex);
    Value snapshot;
    std::string file;
    {
        std::unique_lock lock(m);
        saveScheduled = false;
        if (!dirty || path.empty()) return true;
        snapshot = store;
        file = path;
        dirty = false;
    }
    bool ok = snapshot.writeFile(file);
    if (!ok) {
        std::unique_lock lock(m);
        dirty = true;
    }
    return ok;
}

Value UserDefaults::dictionaryRepresentation() const {
    std::shared_lock lock(m);
    return store;
}

}  // namespace kit
