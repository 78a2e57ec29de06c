#include <gtest/gtest.h>

#include <set>

#include "app/settings/QuorivistaUtil.h"
#include "app/settings/SettingsDefaults.h"
#include "app/shell/PasswordStore.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/SettingsExpectations.h"
#include "tests/support/TempDir.h"

namespace {

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }

// Every value the reset writes, whatever was stored before: each launch default, then, after
// the password store is emptied, the subtitle colours.
const std::vector<std::pair<std::string, kit::Value>>& resetValues() {
    static const auto values = [] {
        auto v = qvtest::launchDefaults();
        for (auto& [key, value] : std::vector<std::pair<std::string, kit::Value>>{{"Outline Color", "Turn off"},
                                                                                 {"Outline ColorIndex", "0"},
                                                                                 {"Subtitle Color", "Default"},
                                                                                 {"Subtitle Color Value", "16777215"},
                                                                                 {"Subtitle ColorIndex", "0"}})
            v.emplace_back(key, value);
        return v;
    }();
    return values;
}

// Keys the reset leaves alone, with a value set before it.
const std::vector<std::pair<std::string, kit::Value>>& keptValues() {
    static const std::vector<std::pair<std::string, kit::Value>> values = {
        {"1 Finger Tap", "Pause/Play"},
        {"2 Finger Swipe Down", "Play Next"},
        {"Subtitle Index", "3"},
        {"SRT Encode", "KOI8-R"},
        {"Subtitle Font", "Georgia"},
        {"Loop Index", "One"},
        {"Fast Forward", "10"},
        {"Fast Rewind", "5"},
        {"HUDDisappearTime", "Never"},
        {"Color Space", "BT.709"},
        {"ColorScheme", 2},
        {"Fullscreen Switch", "YES"},
        {"Shuffle Switch", "YES"},
        {"ShakeSwitchValue", true},
        {"iTunes Sharing Switch", "YES"},
        {"Landscape Lock Switch", "YES"},
        {"ShareServersSwitchValue", "NO"},
        {"SambaSortFileKey", 3},
        {"UPnPSortFileKey", 4},
        {"RememberTimeDict", kit::Value::dictionary({{"movie.mkv", kit::Value(42.0)}})},
        {"informationArray", kit::Value::array({kit::Value("server")})},
        {"Password Store Key", "another key"},
    };
    return values;
}

}  // namespace

TEST(ResetAllSettings, RestoresEveryResetDefaultAndKeepsTheRest) {
    qvtest::TestHome home;
    settings::writeLaunchDefaults(std::nullopt);
    for (auto& [key, value] : resetValues()) store().setObject(key, kit::Value("changed"));
    for (auto& [key, value] : keptValues()) store().setObject(key, value);

    QuorivistaUtil::resetAllSetting();

    for (auto& [key, value] : resetValues()) EXPECT_EQ(store().objectForKey(key), value) << key;
    EXPECT_EQ(store().objectForKey("AudioBoost").type(), kit::Value::Type::Real);
    for (auto& [key, value] : keptValues()) EXPECT_EQ(store().objectForKey(key), value) << key;
    // Saved to disk at once.
    auto saved = kit::Value::readFile(store().filePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["Outline Color"], kit::Value("Turn off"));
}

TEST(ResetAllSettings, TableMarksExactlyTheKeysTheResetWrites) {
    std::set<std::string> marked;
    for (auto& row : settings::table())
        if (row.writers & (settings::kReset | settings::kResetAfterStore)) marked.insert(std::string(row.key));
    std::set<std::string> expected;
    for (auto& [key, value] : resetValues()) expected.insert(key);
    EXPECT_EQ(marked, expected);
}

TEST(ResetAllSettings, StoresTheEnglishOutlineNameUnderAnotherLanguage) {
    qvtest::TestHome home;
    kit::StringTable::loadFromText(R"("Turn off" = "Ausschalten";)");
    QuorivistaUtil::resetAllSetting();
    kit::StringTable::loadFromText("");
    EXPECT_EQ(store().stringForKey("Outline Color"), "Turn off");
}

TEST(ResetAllSettings, EmptiesThePasswordStoreAndLeavesAnUnreadableOneAlone) {
    qvtest::TestHome home;
    settings::writeLaunchDefaults(std::nullopt);
    PasswordStore::createOrConvert();
    ASSERT_TRUE(PasswordStore::set(PasswordStore::kRootDirectory, "1234"));
    ASSERT_TRUE(PasswordStore::set(PasswordStore::kWIFIView, "abcd"));
    ASSERT_TRUE(PasswordStore::set("/Movies", "secret"));
    QuorivistaUtil::resetAllSetting();
    auto emptied = PasswordStore::read();
    ASSERT_TRUE(emptied);
    EXPECT_TRUE(emptied->dict().empty());
    // A password set before the next launch is stored once, and that launch leaves it alone.
    ASSERT_TRUE(PasswordStore::set(PasswordStore::kRootDirectory, "1234"));
    PasswordStore::createOrConvert();
    EXPECT_TRUE(PasswordStore::check("1234", PasswordStore::kRootDirectory));

    qvtest::writeFile(PasswordStore::path(), "not a property list");
    QuorivistaUtil::resetAllSetting();
    EXPECT_EQ(qvtest::readFile(PasswordStore::path()), "not a property list");
}

TEST(ResetAllSettings, ConfirmedOnTheScreenAndOnlyThen) {
    qvtest::SettingsScreen s;
    ASSERT_TRUE(PasswordStore::set(PasswordStore::kRootDirectory, "1234"));
    ASSERT_TRUE(PasswordStore::set(PasswordStore::kWIFIView, "abcd"));
    store().setObject("Main Window Sorting", kit::Value("Local Files Only"));
    store().setObject("SMB Delete Enabled", kit::Value("NO"));

    s.tapRow("Reset All Settings");
    auto alert = s.d.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "This will reset your settings");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "Reset"}));
    s.d.pressAlertButton("Cancel");
    EXPECT_EQ(store().stringForKey("Main Window Sorting"), "Local Files Only");

    s.tapRow("Reset All Settings");
    s.d.pressAlertButton("Reset");
    EXPECT_EQ(store().stringForKey("Main Window Sorting"), "Default");
    EXPECT_EQ(store().stringForKey("SMB Delete Enabled"), "YES");
    // The switches on screen keep their places until the screen is shown again.
    EXPECT_FALSE(s.switchIsOn("SMB Delete Enabled"));
    EXPECT_TRUE(s.switchIsOn("Lock WIFI View Switch"));
    s.tapRow("Credits");
    s.back();
    EXPECT_TRUE(s.switchIsOn("SMB Delete Enabled"));
    EXPECT_FALSE(s.switchIsOn("Lock WIFI View Switch"));
    EXPECT_FALSE(s.switchIsOn("Lock root folder Switch"));
}

TEST(ClearPlaybackHistory, RemovesTheResumeTableOnlyWhenConfirmed) {
    qvtest::SettingsScreen s;
    auto history = kit::Value::dictionary({{"movie.mkv", kit::Value(42.0)}});
    store().setObject("RememberTimeDict", history);
    store().setObject("BookmarkDict", history);
    s.tapRow("Clear playbck history Switch");
    EXPECT_EQ(s.d.alert()->message(), "This will clear all playback position history");
    s.d.pressAlertButton("Cancel");
    EXPECT_EQ(store().objectForKey("RememberTimeDict"), history);
    s.tapRow("Clear playbck history Switch");
    s.d.pressAlertButton("Clear");
    EXPECT_FALSE(store().hasKey("RememberTimeDict"));
    EXPECT_EQ(store().objectForKey("BookmarkDict"), history);
}

TEST(QuorivistaUtil, ScreenSidesAndPhoneTypeInEitherOrientation) {
    struct Case {
        std::string_view device;
        double width, height;
        int type;
    };
    for (auto c : {Case{"phone:320x568", 320, 568, 0}, Case{"phone:375x667", 375, 667, 1},
                   Case{"phone:414x736", 414, 736, 2}, Case{"tablet", 768, 1024, 0}}) {
        SCOPED_TRACE(c.device);
        qvtest::UIEnvironment env(c.device);
        for (auto o : {kit::InterfaceOrientation::Portrait, kit::InterfaceOrientation::LandscapeLeft}) {
            kit::Application::sharedApplication().rotateInterfaceTo(o);
            EXPECT_EQ(QuorivistaUtil::getScreenWidth(), c.width);
            EXPECT_EQ(QuorivistaUtil::getScreenHeight(), c.height);
            EXPECT_EQ(QuorivistaUtil::getPhoneType(), c.type);
        }
    }
}
