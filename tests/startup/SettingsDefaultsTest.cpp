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
