#include "app/settings/SettingsDefaults.h"

#include "kit/foundation/UserDefaults.h"

namespace settings {

namespace {

constexpr unsigned kAtLaunch = kLaunchWhenMissing | kReset;

std::vector<SettingDefault> makeTable() {
    using V = kit::Value;
    return {
        // The launch's writes, in their order.
        {kHomePageOpt, V("0"), kEveryLaunch | kReset},
        {kSMBDeleteEnabled, V("YES"), kAtLaunch, Test::Yes},
        {kSearchForHostTime, V("0"), kAtLaunch | kEveryLaunch},
        {kHostIPAddress, V(kDefaultHostIPAddress), kAtLaunch | kWifiPrefix},
        {kQuickTimeSwitch, V("NO"), kAtLaunch, Test::Yes},
        {kChromecastOut, V("NO"), kAtLaunch, Test::Yes},
        {kAudioIndex, V("Default"), kAtLaunch},
        {kAudioChannels, V("Default"), kAtLaunch},
        {kNetworkCaching, V("Default"), kAtLaunch},
        {kPlaybackSpeed, V("1.0"), kAtLaunch},
        {kTVOutIndex, V("Turn on always"), kAtLaunch | kScreen},
        {kTVOutResolution, V("Default"), kAtLaunch | kPicker},
        {kTVOutTweakMode, V("NO"), kAtLaunch, Test::Yes},
        {kAudioBoost, V(50.0), kAtLaunch},
        {kMainWindowSorting, V("Default"), kAtLaunch},
        {kDualCoreDecoder, V("YES"), kAtLaunch, Test::No},
        {kBackgroundAudio, V("YES"), kAtLaunch, Test::Yes},
        {kDeinterlacing, V("NO"), kAtLaunch, Test::Yes},
        {kHighQualityMode, V("NO"), kAtLaunch, Test::Yes},
        {kRetinaDisplay, V("NO"), kAtLaunch, Test::No},
        {kAspectRatio, V("Default"), kAtLaunch | kPicker},
        {kAVPlayer, V("YES"), kAtLaunch, Test::Yes},
        {kPlayableFilesPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        {kUnlinkDropboxPopAlertViewValue, V("YES"), kAtLaunch},
        {kSMBPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        {kFtpAutoServersSwitchValue, V("YES"), kAtLaunch, Test::No},
        {kNFSPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        {kUPnPPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        {kWebDAVPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        {kFTPPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        {kSFTPPopAlertViewValue, V("NO"), kAtLaunch, Test::Yes},
        // The settings screen shows the no-test; the app lock applies the yes-test.
        {kLockWhenEnterBackground, V("YES"), kAtLaunch, Test::No},
        // The launch writes "NO" again after reading the password store.
        {kIsLogIn, V("NO"), kAtLaunch},
        {kCurrentURL, V(kStartPageAddress), kAtLaunch},
        {kIsEncrypted, V("NO"), kAtLaunch | kSaveAtOnce},
        {kSubtitleFontSize, V("16"), kAtLaunch | kScreen},
        {kStartPlaying, V("Where Left Off"), kAtLaunch | kPicker},
        {kGoogleDrive, V("NO"), kAtLaunch, Test::Yes},

        // Audio, video and subtitles.
        {kFullscreenSwitch, V(), kNone, Test::Yes},
        {kAudioDelaySet, V(), kNone, Test::Yes},
        {kSubtitleDelaySet, V(), kNone, Test::Yes},
        {kColorSpace, V("Default"), kPicker},
        {kSubtitleIndex, V("Default"), kScreen},
        {kSRTEncode, V("Default"), kScreen},
        {kSubtitleFont, V("Default"), kScreen},
        {kSubtitleColor, V("Default"), kScreen | kResetAfterStore},
        {kSubtitleColorValue, V("16777215"), kResetAfterStore},
        {kSubtitleColorIndex, V("0"), kResetAfterStore},
        // A choice is stored as its English text, also by the reset; only screens translate it.
        {kOutlineColor, V("Turn off"), kResetAfterStore},
        {kOutlineColorIndex, V("0"), kResetAfterStore},

        // Platform player, playback and file manager.
        {kIPodFullscreenSwitch, V(), kNone, Test::Yes},
        {kLoopIndex, V("All"), kScreen},
        // No default; the launch writes "NO" whenever an app passcode is stored.
        {kLandscapeLockSwitch, V(), kNone, Test::Yes},
        {kFastForward, V(), kNone},  // shown, and used by the players, as "60" while missing
        {kFastRewind, V(), kNone},
        {kShuffleSwitch, V(), kNone, Test::Yes},
        {kShakeSwitchValue, V(), kNone},  // a number; missing is off
        {kITunesSharingSwitch, V(), kNone, Test::Yes},

        // Colour theme (written by any list screen that finds it missing) and gestures.
        {kColorScheme, V(0), kScreen},
        {k1FingerTap, V("Show/Hide Menu"), kScreen},
        {k1FingerDoubleTap, V("Change Display Size"), kScreen},
        {k1FingerSwipeLeft, V("Switch Audio Track Rewind"), kScreen},
        {k1FingerSwipeRight, V("Switch Audio Track Forward"), kScreen},
        {k1FingerSwipeUp, V("Switch Subtitle Rewind"), kScreen},
        {k1FingerSwipeDown, V("Switch Subtitle Forward"), kScreen},
        {k2FingerTap, V("None"), kScreen},
        {k3FingerTap, V("None"), kScreen},
        {k2FingerSwipeLeft, V("Fast Rewind"), kScreen},
        {k2FingerSwipeRight, V("Fast Forward"), kScreen},
        {k2FingerSwipeUp, V("None"), kScreen},
        {k2FingerSwipeDown, V("None"), kScreen},

        // Home-screen server sections.
        {kShareServersSwitchValue, V(), kNone, Test::No},
        {kSmbAutoServersSwitchValue, V(), kNone, Test::No},
        {kUPnPServersSwitchValue, V(), kNone, Test::No},
        {kUPnPAutoServersSwitchValue, V(), kNone, Test::No},
        {kWebDAVServersSwitchValue, V(), kNone, Test::No},
        {kFtpServersSwitchValue, V(), kNone, Test::No},
        {kSftpServersSwitchValue, V(), kNone, Test::No},
        {kNFSServerSwitchValue, V(), kNone, Test::No},
        {kNfsAutoServersSwitchValue, V(), kNone, Test::No},

        // Others.
        {kHUDDisappearTime, V(), kNone},
        {kRememberTimeDict, V(), kNone},
        {kAudioDelay, V(), kNone},
        {kSubtitleDelay, V(), kNone},
        {kVLCParams, V(), kNone},
        {kDocumentSortFileKey, V(), kNone},
        {kSambaSortFileKey, V(), kNone},
        {kAFPSortFileKey, V(), kNone},
        {kNFSSortFileKey, V(), kNone},
        {kSFTPSortFileKey, V(), kNone},
        {kWebDAVSortFileKey, V(), kNone},
        {kUPnPSortFileKey, V(), kNone},
        {kPasswordStoreKey, V(kDefaultPasswordStoreKey), kReadAsDefault},
        {kBoxClientID, V(""), kReadAsDefault},
        {kBoxClientSecret, V(""), kReadAsDefault},
    };
}

}  // namespace

const std::vector<SettingDefault>& table() {
    static const auto* rows = new std::vector<SettingDefault>(makeTable());
    return *rows;
}

const SettingDefault* find(std::string_view key) {
    for (auto& row : table())
        if (row.key == key) return &row;
    return nullptr;
}

void writeLaunchDefaults(const std::optional<std::string>& wifiPrefix) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    for (auto& row : table()) {
        bool wrote = false;
        if ((row.writers & kLaunchWhenMissing) && defaults.objectForKey(row.key).isNull()) {
            defaults.setObject(row.key, row.value);
            wrote = true;
        }
        if (row.writers & kEveryLaunch) {
            defaults.setObject(row.key, row.value);
            wrote = true;
        }
        if ((row.writers & kWifiPrefix) && wifiPrefix) defaults.setObject(row.key, kit::Value(*wifiPrefix));
        if (wrote && (row.writers & kSaveAtOnce)) defaults.synchronize();
    }
}

std::string stringOrDefault(std::string_view key) {
    if (auto text = kit::UserDefaults::standardUserDefaults().stringForKey(key)) return *text;
    auto row = find(key);
    return row ? row->value.toText().value_or("") : std::string();
}

bool writeDefaultIfMissing(std::string_view key, unsigned writer) {
    auto* row = find(key);
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (!row || !(row->writers & writer) || row->value.isNull() || defaults.hasKey(key)) return false;
    defaults.setObject(key, row->value);
    return true;
}

std::string stringStoringDefault(std::string_view key) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (defaults.hasKey(key)) return defaults.stringForKey(key).value_or("");
    auto* row = find(key);
    if (!row || row->value.isNull()) return {};
    defaults.setObject(key, row->value);
    return row->value.toText().value_or("");
}

std::string passwordStoreKey() { return stringOrDefault(kPasswordStoreKey); }

}  // namespace settings
