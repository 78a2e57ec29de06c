#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

// The app's passwords: one property-list dictionary in Documents/_Configure_/.Password.plist
// (mode 0600), from a key ("rootDirectory", "WIFIView" or a folder's password key) to the stored
// form of its password. A password is never read back: a typed text is turned into the stored
// form and compared. Every user reads the file afresh when it needs it.
class PasswordStore {
public:
    static constexpr std::string_view kRootDirectory = "rootDirectory";  // the app passcode
    static constexpr std::string_view kWIFIView = "WIFIView";            // the Wi-Fi page password
    static constexpr std::string_view kDefault = "Default";              // keeps a new store non-empty

    static std::string folder();  // Documents/_Configure_
    static std::string path();

    // The dictionary in the file; nothing when the file is missing or unreadable.
    static std::optional<kit::Value> read();
    static std::optional<std::string> lookup(std::string_view key);
    static std::optional<std::string> lookup(const std::optional<kit::Value>& store, std::string_view key);

    // The stored form of a password: AES-256-CBC with the store key setting, then Base64.
    static std::string storedForm(std::string_view password);
    // True when the typed text's stored form equals the entry exactly; a missing entry never matches.
    static bool check(std::string_view typed, std::string_view key);
    static bool matches(const std::optional<std::string>& stored, std::string_view typed);

    // Read, change, write back atomically. False when the file cannot be read or written; the
    // file is then as it was.
    static bool set(std::string_view key, std::string_view typed);
    static bool clear(std::string_view key);
    static bool empty();
    // Read, let `change` edit the dictionary, write it back atomically when `change` says it
    // changed something. False when the file cannot be read or written.
    static bool update(const std::function<bool(kit::Value& store)>& change);
    static bool isProtected(std::string_view folderKey) { return lookup(folderKey).has_value(); }

    // The launch's step: creates the store holding only "Default" when it is missing, or
    // converts plain values to stored form while "isEncrypted" is "NO".
    static void createOrConvert();

private:
    static bool write(const kit::Value& store);
};
