#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Value.h"

// The one table of the app's settings: every key, its default and who writes that default when.
// The launch writes the rows marked for it (in table order); the reset of all settings writes
// the rows marked for it; the settings screen and the pickers write theirs when they find the
// key missing. A key with no writer stays missing until the user sets it.
namespace settings {

enum Writer : unsigned {
    kNone = 0,
    kLaunchWhenMissing = 1u << 0,  // the launch writes it when the store holds nothing under it
    kEveryLaunch = 1u << 1,        // the launch writes it at every launch, whatever it holds
    kWifiPrefix = 1u << 2,         // the launch then replaces it by the Wi-Fi network's prefix
    kSaveAtOnce = 1u << 3,         // the store is saved right after the launch writes it
    kReset = 1u << 4,              // the reset of all settings writes it, before emptying the password store
    kResetAfterStore = 1u << 5,    // ... after emptying the password store
    kScreen = 1u << 6,             // the settings screen (or a list screen) writes it when missing
    kPicker = 1u << 7,             // the key's picker writes it when it loads and finds it missing
    kReadAsDefault = 1u << 9,      // never written: readers use `value` while the key is missing
};

// The test the settings screen applies to an on/off key (readers elsewhere use the same one).
enum class Test { None, Yes, No };

struct SettingDefault {
    std::string_view key;
    kit::Value value;  // null: no default
    unsigned writers = kNone;
    Test test = Test::None;
};

// Build settings.
inline constexpr std::string_view kStartPageAddress = "https://duckduckgo.com/";  // "currentURL"
inline constexpr std::string_view kDefaultHostIPAddress = "192.168.1";
inline constexpr std::string_view kDefaultPasswordStoreKey = "tarpequino5726";
// The app's page in the desktop's software centre, where users rate it ("Review now").
inline constexpr std::string_view kReviewPageAddress = "appstream://org.quorivista.player";
// The pages and the address of the settings screen's help sheet.
inline constexpr std::string_view kOnlineHelpAddress = "https://quorivista.org/help";
inline constexpr std::string_view kTwitterPageAddress = "https://twitter.com/quorivista";
inline constexpr std::string_view kFacebookPageAddress = "https://www.facebook.com/quorivista";
inline constexpr std::string_view kFeedbackRecipient = "support@quorivista.org";
// The feedback mail as a "mailto:" address, for desktops without a mail composer: the two
// parts are joined and escaped.
inline constexpr std::string_view kFeedbackMailtoHead = "mailto:support@quorivista.org?cc=&subject=Feedback about Quorivista";
inline constexpr std::string_view kFeedbackMailtoTail = "&body=";

// Every key, the launch's rows first in the order the launch writes them.
const std::vector<SettingDefault>& table();
const SettingDefault* find(std::string_view key);

// The launch's writes, in table order. `wifiPrefix` is the first three parts of the Wi-Fi
// interface's IPv4 address, or nothing when it has none (the stored prefix then stays).
void writeLaunchDefaults(const std::optional<std::string>& wifiPrefix);

// A text setting, or its default from the table while it is missing.
std::string stringOrDefault(std::string_view key);
// Stores the key's default when the key is missing and `writer` is one of the key's writers
// (kScreen for the settings screen, kPicker for a key's picker); true when it wrote.
bool writeDefaultIfMissing(std::string_view key, unsigned writer);
// A text setting; while it is missing the table's default is stored first and returned. The
// players read the twelve gesture keys this way, so every reader agrees on the same defaults.
std::string stringStoringDefault(std::string_view key);
// The key text of the password store.
std::string passwordStoreKey();

}  // namespace settings
