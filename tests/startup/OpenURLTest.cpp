#include <gtest/gtest.h>

#include <filesystem>

#include "app/player/MainViewController.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/shell/CustomViewController.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Application.h"
#include "tests/support/TestApp.h"

namespace {

using Opt = std::optional<std::string>;

kit::Application& application() { return kit::Application::sharedApplication(); }

QuorivistaMovieViewController* topPlayer(qvtest::TestApp& t) {
    return dynamic_cast<QuorivistaMovieViewController*>(t.delegate().navigationController->topViewController().get());
}

bool open(qvtest::TestApp& t, const std::string& url) {
    bool taken = application().handleOpenURL(url, "org.example.other");
    t.driver().settle();
    return taken;
}

}  // namespace

TEST(OpenURL, StreamAddressPlaysAndTheCallBackOpensWhenThePlayerLeaves) {
    qvtest::TestApp t;
    t.launch();
    // Addresses on this machine where nothing answers: the player really opens them.
    EXPECT_TRUE(open(t, "quorivista://http://127.0.0.1:9/a.mp4?x=1&appCallback=other://done&y=2"));
    auto* player = topPlayer(t);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url()->absoluteString(), "http://127.0.0.1:9/a.mp4?x=1&&y=2");
    EXPECT_EQ(player->filePath(), std::nullopt);
    EXPECT_EQ(player->appCallBack(), Opt("other://done"));
    EXPECT_TRUE(t.opened.empty());  // not when playback ends, when the screen goes
    t.driver().tapBarItem("Done");
    EXPECT_EQ(t.opened, std::vector<std::string>{"other://done"});
    EXPECT_TRUE(dynamic_cast<QuorivistaMovieTableViewController*>(t.delegate().navigationController->topViewController().get()));
}

TEST(OpenURL, ANewURLReplacesThePlayerOnTop) {
    qvtest::TestApp t;
    auto& app = t.launch();
    open(t, "quorivista://rtsp://127.0.0.1:9/live");
    open(t, "quorivista://http://127.0.0.1:9/b.mp4");
    EXPECT_EQ(app.navigationController->viewControllers().size(), 2u);
    EXPECT_EQ(topPlayer(t)->url()->absoluteString(), "http://127.0.0.1:9/b.mp4");
    // Nothing to play: the player on top goes all the same.
    EXPECT_TRUE(open(t, "quorivista://"));
    EXPECT_EQ(app.navigationController->viewControllers().size(), 1u);
}

// The second player on top gives way to the incoming item as the engine player does.
TEST(OpenURL, ASecondPlayerOnTopGivesWay) {
    qvtest::TestApp t;
    auto& app = t.launch();
    auto second = std::make_shared<MainViewController>();
    second->setFilePath(DocumentDirectory::privateRoot() + "/gone.mp4");  // nothing to open: it stays idle
    app.navigationController->pushViewController(second, false);
    t.driver().settle();
    open(t, "quorivista://http://127.0.0.1:9/b.mp4");
    EXPECT_EQ(app.navigationController->viewControllers().size(), 2u);
    ASSERT_TRUE(topPlayer(t));
    EXPECT_EQ(topPlayer(t)->url()->absoluteString(), "http://127.0.0.1:9/b.mp4");
}

TEST(OpenURL, DocumentFromAnotherProgramIsImportedAndPlayed) {
    qvtest::TestApp t;
    t.launch();
    qvtest::TempDir outside;
    qvtest::writeFile(outside / "holiday.mkv", "x");
    open(t, kit::URL::fileURL(outside / "holiday.mkv").absoluteString());
    auto* player = topPlayer(t);
    ASSERT_TRUE(player);
    std::string imported = DocumentDirectory::privateRoot() + "/Inbox/holiday.mkv";
    EXPECT_EQ(player->filePath(), Opt(imported));
    EXPECT_TRUE(std::filesystem::exists(imported));
    EXPECT_EQ(player->appCallBack(), std::nullopt);
}

TEST(OpenURL, PathBelowTheMediaRootAndRefusedPaths) {
    qvtest::TestApp t;
    auto& app = t.launch();
    open(t, "quorivista://Movies/a.mkv");
    ASSERT_TRUE(topPlayer(t));
    EXPECT_EQ(topPlayer(t)->filePath(), Opt(DocumentDirectory::privateRoot() + "/Movies/a.mkv"));
    EXPECT_FALSE(kit::UserDefaults::standardUserDefaults().hasKey("RecentSearchesKeyDictionary"));
    open(t, "quorivista://../Documents/_Configure_/.Password.plist");
    EXPECT_EQ(app.navigationController->viewControllers().size(), 1u);
}
