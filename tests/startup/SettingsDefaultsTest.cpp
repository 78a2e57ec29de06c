#include <gtest/gtest.h>

#include <set>

#include "app/settings/SettingsDefaults.h"
#include "kit/foundation/UserDefaults.h"
#include "tests/support/SettingsExpectations.h"
#include "tests/support/TempDir.h"

namespace {

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }
const auto& launchKeys() { return qvtest::launchDefaults(); }

}  // namespace

TEST(SettingsDefaults, FreshStoreGetsEveryLaunchKeyWithItsValue) {
    qvtest::TestHome home;
    settings::writeLaunchDefaults(std::nullopt);
    ASSERT_EQ(launchKeys().size(), 38u);
    for (auto& [key, value] : launchKeys()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store().objectForKey(key), value);
    }
    EXPECT_EQ(store().objectForKey("AudioBoost").type(), kit::Value::Type::Real);
    // Keys without a launch default stay missing.
    for (auto key : {"iTunes Sharing Switch", "Landscape Lock Switch", "Password Store Key", "Loop Index"})
        EXPECT_FALSE(store().hasKey(key)) << key;
}

TEST(SettingsDefaults, TableListsTheLaunchKeysFirstInLaunchOrder) {
    auto& rows = settings::table();
    ASSERT_GE(rows.size(), launchKeys().size());
    for (std::size_t i = 0; i < launchKeys().size(); ++i) {
        EXPECT_EQ(rows[i].key, launchKeys()[i].first);
        EXPECT_TRUE(rows[i].writers & (settings::kLaunchWhenMissing | settings::kEveryLaunch)) << rows[i].key;
    }
    std::set<std::string_view> seen;
    for (auto& row : rows) {
        EXPECT_TRUE(seen.insert(row.key).second) << "twice: " << row.key;
        if (std::size_t(&row - rows.data()) >= launchKeys().size()) {
            EXPECT_FALSE(row.writers & (settings::kLaunchWhenMissing | settings::kEveryLaunch)) << row.key;
        }
    }
}

TEST(SettingsDefaults, UserChoicesSurviveButEveryLaunchKeysAreRewritten) {
    qvtest::TestHome home;
    store().setObject("Background Audio", "NO");
    store().setObject("SMB Delete Enabled", "");  // an empty text counts as present
    store().setObject("HomePageOpt", "1");
    store().setObject("searchForHostTime", "42");
    store().setObject("isEncrypted", "YES");
    settings::writeLaunchDefaults(std::nullopt);
    EXPECT_EQ(store().objectForKey("Background Audio"), kit::Value("NO"));
    EXPECT_EQ(store().objectForKey("SMB Delete Enabled"), kit::Value(""));
    EXPECT_EQ(store().objectForKey("HomePageOpt"), kit::Value("0"));
    EXPECT_EQ(store().objectForKey("searchForHostTime"), kit::Value("0"));
    EXPECT_EQ(store().objectForKey("isEncrypted"), kit::Value("YES"));
}

TEST(SettingsDefaults, HostIPAddressFollowsTheWifiPrefixAndKeepsItWithoutOne) {
    qvtest::TestHome home;
    settings::writeLaunchDefaults(std::string("10.0.5"));
    EXPECT_EQ(store().objectForKey("HostIPAddress"), kit::Value("10.0.5"));
    settings::writeLaunchDefaults(std::nullopt);
    EXPECT_EQ(store().objectForKey("HostIPAddress"), kit::Value("10.0.5"));
}

TEST(SettingsDefaults, IsEncryptedIsSavedToTheFileAtOnce) {
    qvtest::TestHome home;
    settings::writeLaunchDefaults(std::nullopt);
    auto onDisk = kit::Value::readFile(store().filePath());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["isEncrypted"], kit::Value("NO"));
}

TEST(SettingsDefaults, BooleanTests) {
    qvtest::TestHome home;
    struct Case {
        kit::Value stored;
        bool on, off;
    };
    for (auto& c : {Case{kit::Value(), false, false}, Case{"YES", true, false}, Case{"NO", false, true},
                    Case{"yes", false, false}, Case{"", false, false}, Case{1, false, false}}) {
        SCOPED_TRACE(c.stored.debugDescription());
        store().setObject("Shuffle Switch", c.stored);
        EXPECT_EQ(settings::isOn("Shuffle Switch"), c.on);
        EXPECT_EQ(settings::isOff("Shuffle Switch"), c.off);
    }
}

TEST(SettingsDefaults, PasswordStoreKeyIsASettingWithTheBuiltInDefault) {
    qvtest::TestHome home;
    EXPECT_EQ(settings::passwordStoreKey(), "tarpequino5726");
    store().setObject("Password Store Key", "another key");
    EXPECT_EQ(settings::passwordStoreKey(), "another key");
}

TEST(SettingsDefaults, GestureKeysGetTheSettingsDefaultsWhoeverReadsThemFirst) {
    qvtest::TestHome home;
    // The players read the gesture keys the same way the settings screen does, so a two-finger
    // swipe left or right jumps back or forward on a fresh install wherever it is read first.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"1 Finger Tap", "Show/Hide Menu"},
        {"1 Finger Double Tap", "Change Display Size"},
        {"1 Finger Swipe Left", "Switch Audio Track Rewind"},
        {"1 Finger Swipe Right", "Switch Audio Track Forward"},
        {"1 Finger Swipe Up", "Switch Subtitle Rewind"},
        {"1 Finger Swipe Down", "Switch Subtitle Forward"},
        {"2 Finger Tap", "None"},
        {"3 Finger Tap", "None"},
        {"2 Finger Swipe Left", "Fast Rewind"},
        {"2 Finger Swipe Right", "Fast Forward"},
        {"2 Finger Swipe Up", "None"},
        {"2 Finger Swipe Down", "None"},
    };
    for (auto [key, action] : expected) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store().hasKey(key));
        EXPECT_EQ(settings::stringStoringDefault(key), action);
        EXPECT_EQ(store().objectForKey(key), kit::Value(action));
    }
    store().setObject("2 Finger Tap", "Pause/Play");
    EXPECT_EQ(settings::stringStoringDefault("2 Finger Tap"), "Pause/Play");
    // A key without a default stays missing.
    EXPECT_EQ(settings::stringStoringDefault("Fast Forward"), "");
    EXPECT_FALSE(store().hasKey("Fast Forward"));
}

TEST(SettingsDefaults, OnlyTheNamedWriterStoresAMissingDefault) {
    qvtest::TestHome home;
    struct Case {
        std::string_view key;
        unsigned writer;
        bool writes;
    };
    for (auto c : {Case{"Start Playing", settings::kPicker, true}, Case{"Aspect Ratio", settings::kPicker, true},
                   Case{"Color Space", settings::kPicker, true}, Case{"TV-Out Resolution", settings::kPicker, true},
                   Case{"Audio Index", settings::kPicker, false}, Case{"Loop Index", settings::kPicker, false},
                   Case{"Loop Index", settings::kScreen, true}, Case{"Subtitle Index", settings::kScreen, true},
                   Case{"HUDDisappearTime", settings::kScreen, false}, Case{"Fast Rewind", settings::kPicker, false}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.writer));
        store().removeObjectForKey(c.key);
        EXPECT_EQ(settings::writeDefaultIfMissing(c.key, c.writer), c.writes);
        EXPECT_EQ(store().hasKey(c.key), c.writes);
        // A stored value is never replaced.
        store().setObject(c.key, "kept");
        EXPECT_FALSE(settings::writeDefaultIfMissing(c.key, c.writer));
        EXPECT_EQ(store().objectForKey(c.key), kit::Value("kept"));
    }
}
