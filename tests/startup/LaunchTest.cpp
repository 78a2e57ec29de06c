#include <gtest/gtest.h>

#include <filesystem>

#include "app/cloud/BoxOAuth2Session.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/PasswordStore.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "kit/ui/AlertView.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "tests/support/TestApp.h"
#include "tests/support/TempDir.h"

namespace {

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }


}  // namespace

TEST(Launch, FirstLaunchState) {
    qvtest::TestApp t;
    auto* app = &t.launch();
    EXPECT_EQ(*PasswordStore::read(), kit::Value::dictionary({{"Default", "Default"}}));
    EXPECT_EQ(store().objectForKey("isEncrypted"), kit::Value("YES"));
    EXPECT_EQ(store().objectForKey("isLogIn"), kit::Value("NO"));
    EXPECT_EQ(store().integerForKey("Quorivista_1.0"), 1);
    EXPECT_FALSE(app->ratingPromptShown());
    EXPECT_TRUE(kit::FileManager::fileExists(kit::Paths::library() + "/Caches/PrivateData"));
    EXPECT_TRUE(kit::FileManager::fileExists(kit::Paths::library() + "/Private Documents"));
    EXPECT_TRUE(kit::FileManager::isExcludedFromBackup(kit::Paths::library() + "/Private Documents"));
    EXPECT_FALSE(kit::FileManager::isExcludedFromBackup(kit::Paths::library() + "/Caches/PrivateData"));
    EXPECT_EQ(store().objectForKey("HostIPAddress"), kit::Value("127.0.0"));
    EXPECT_FALSE(store().hasKey("Landscape Lock Switch"));
    EXPECT_EQ(QuorivistaAppDelegate::sharedDelegate(), app);
    EXPECT_TRUE(QuorivistaAppDelegate::currentDownloadingArray().empty());
    EXPECT_GE(QuorivistaAppDelegate::currentDownloadingArray().capacity(), 100u);
    // Everything the launch wrote is on disk.
    ASSERT_TRUE(store().synchronize());
    auto saved = kit::Value::readFile(store().filePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["Subtitle FontSize"], kit::Value("16"));
}

TEST(Launch, PrivateRootMadeEarlierIsNotMarkedAgain) {
    qvtest::TestApp t;
    std::filesystem::create_directories(DocumentDirectory::privateRoot());
    t.launch();
    EXPECT_FALSE(kit::FileManager::isExcludedFromBackup(DocumentDirectory::privateRoot()));
}

TEST(Launch, RatingPromptOnTheFifthLaunchOfEachVersion) {
    qvtest::TestApp t;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto* app = &t.launch("1.0");
        EXPECT_EQ(app->ratingPromptShown(), n == 5);
        EXPECT_EQ(store().integerForKey("Quorivista_1.0"), std::min(n, 5));
    }
    auto* next = &t.launch("1.1");
    EXPECT_FALSE(t.driver().alert());
    EXPECT_FALSE(next->ratingPromptShown());
    EXPECT_EQ(store().integerForKey("Quorivista_1.1"), 1);
    EXPECT_EQ(store().integerForKey("Quorivista_1.0"), 5);
}

TEST(Launch, RatingPromptAsksAndReviewNowOpensTheReviewPage) {
    qvtest::TestApp t;
    store().setInteger("Quorivista_1.0", 4);
    t.launch("1.0");
    auto alert = t.driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 1);
    EXPECT_EQ(alert->title(), "Enjoying 'Quorivista'?");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Review later", "Review now"}));
    t.driver().pressAlertButton("Review now");
    EXPECT_EQ(t.opened, std::vector<std::string>{"appstream://org.quorivista.player"});

    store().setInteger("Quorivista_1.0", 4);
    t.launch("1.0");
    t.driver().pressAlertButton("Review later");
    EXPECT_EQ(t.opened.size(), 1u);
}

TEST(Launch, StoredPasscodeUnlocksTheLandscapeLockAtEveryLaunch) {
    qvtest::TestApp t;
    t.launch();
    store().setObject("Landscape Lock Switch", "YES");
    t.launch();
    EXPECT_EQ(store().objectForKey("Landscape Lock Switch"), kit::Value("YES"));
    ASSERT_TRUE(PasswordStore::set("rootDirectory", "1234"));
    auto* app = &t.launch();
    EXPECT_EQ(store().objectForKey("Landscape Lock Switch"), kit::Value("NO"));
    EXPECT_EQ(app->savedPassword, PasswordStore::lookup("rootDirectory"));
}

TEST(Launch, LegacyStoreIsConvertedAndEveryLaunchKeysAreReset) {
    qvtest::TestApp t;
    std::filesystem::create_directories(PasswordStore::folder());
    ASSERT_TRUE(kit::Value::dictionary({{"Default", "Default"}, {"rootDirectory", "2468"}}).writeFile(PasswordStore::path()));
    store().setObject("isLogIn", "YES");
    store().setObject("HomePageOpt", "1");
    t.launch();
    EXPECT_TRUE(PasswordStore::check("2468", "rootDirectory"));
    EXPECT_EQ(store().objectForKey("isEncrypted"), kit::Value("YES"));
    EXPECT_EQ(store().objectForKey("isLogIn"), kit::Value("NO"));
    EXPECT_EQ(store().objectForKey("HomePageOpt"), kit::Value("0"));
}

TEST(Launch, BoxRefreshTokenGoesThroughTheKeychain) {
    qvtest::TestApp t;
    auto* app = &t.launch();
    app->setRefreshTokenInKeychain("refresh-1");
    EXPECT_EQ(kit::Keychain::get("BoxSDK", "box_api_refresh_token"), std::optional<std::string>("refresh-1"));
    // A refresh by the Box client is kept, and handed back at the next launch.
    auto& box = BoxOAuth2Session::sharedSession();
    box.setRefreshToken("refresh-2");
    kit::NotificationCenter::defaultCenter().postNotificationName(BoxOAuth2Session::DidRefreshTokensNotification, &box);
    EXPECT_EQ(kit::Keychain::get("BoxSDK", "box_api_refresh_token"), std::optional<std::string>("refresh-2"));
    box.setRefreshToken("");
    t.launch();
    EXPECT_EQ(box.refreshToken(), "refresh-2");
}
