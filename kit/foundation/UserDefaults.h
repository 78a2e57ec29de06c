#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace kit {

// The settings store: one property-list dictionary kept in memory and written atomically to one
// file under Library/Preferences. Booleans are the texts "YES" and "NO" and are compared as texts
// by their readers. Safe to read and write from several threads.
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();

    // Binds the store to its file and loads it (called once at start-up, and by tests).
    void open(const std::string& filePath);
    const std::string& filePath() const { return path; }

    Value objectForKey(std::string_view key) const;
    // A text as it is, a number as its decimal text; nothing for anything else or a missing key.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // The phone's boolForKey: "YES", "true" or a number other than 0 (as text or number).
    bool boolForKey(std::string_view key) const;
    Value arrayForKey(std::string_view key) const;       // null when the value is no array
    Value dictionaryForKey(std::string_view key) const;  // null when the value is no dictionary
    bool hasKey(std::string_view key) const;

    void setObject(std::string_view key, Value value);  // a null value removes the key
    void setInteger(std::string_view key, std::int64_t value) { setObject(key, Value(static_cast<long long>(value))); }
    void setDouble(std::string_view key, double value) { setObject(key, Value(value)); }
    void removeObjectForKey(std::string_view key);
    void removeAll();

    // Writes the store to its file now (it is also written soon after every change).
    bool synchronize();
    Value dictionaryRepresentation() const;

private:
    void changed();
    mutable std::shared_mutex m;
    std::mutex writeMutex;
    Value store = Value::dictionary();
    std::string path;
    bool dirty = false;
    bool saveScheduled = false;
};

}  // namespace kit
