#include <gtest/gtest.h>

#include <filesystem>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Label.h"
#include "tests/secondplayer/SecondPlayerHarness.h"
#include "tests/support/HttpFolderServer.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"

using secondtest::SecondPlayerTest;

class SecondPlayerScreen : public SecondPlayerTest {};

// The sub-folder list keeps one screen and pushes it again with the next path: the same object
// plays the new file. Playing keeps the device awake; leaving lets it sleep again.
TEST_F(SecondPlayerScreen, OneScreenPushedAgainPlaysTheNewPath) {
    const std::string a = docs + "/U/a.mp4", b = docs + "/U/b.m4a";
    makeClips({a, b}, 4.0);
    auto& app = kit::Application::sharedApplication();
    auto& s = open(a);
    ASSERT_TRUE(waitUntilPlaying(a));
    ASSERT_TRUE(waitFor([&] { return app.isIdleTimerDisabled(); }, 3)) << "playing keeps the device awake";
    nav->popToRootViewControllerAnimated(false);
    env.driver().settle();
    EXPECT_FALSE(app.isIdleTimerDisabled());
    EXPECT_EQ(s.myPlayerViewController->player->rate(), 0.0f) << "leaving pauses";

    s.setFilePath(b);
    nav->pushViewController(second, true);
    env.driver().settle();
    ASSERT_TRUE(waitUntilPlaying(b));
    EXPECT_EQ(s.filenameView->text(), "b.m4a");
    EXPECT_EQ(s.currentCount, 1);
}

// HLS: a presentation in the media root (as the local lists hand it) and an address typed in
// the URL entry, which is opened as that address and has no queue to move along.
TEST_F(SecondPlayerScreen, HLSFileAndAddress) {
    qvtest::TempDir served;
    qvtest::makeHLS(served.path(), qvtest::MediaContent{3.0});
    std::filesystem::create_directories(docs + "/Live");
    qvtest::makeHLS(docs + "/Live", qvtest::MediaContent{3.0});

    open(docs + "/Live/index.m3u8");
    EXPECT_TRUE(waitUntilPlaying(docs + "/Live/index.m3u8"));
    nav->popToRootViewControllerAnimated(false);
    env.driver().settle();

    qvtest::HttpFolderServer server(served.path());
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string address = server.url("index.m3u8");
    auto& s = open(address);
    ASSERT_TRUE(waitFor([&] {
        auto url = s.myPlayerViewController->URL();
        return url && url->absoluteString() == address && s.isPlaying;
    })) << "opened as the address";
    EXPECT_TRUE(s.allMediaList.empty());
    EXPECT_EQ(s.currentCount, MainViewController::kNotFound);
    EXPECT_EQ(s.filenameView->text(), "index.m3u8");
    s.goNext();  // nothing to move to
    env.driver().settle();
    EXPECT_EQ(top(), &s);
    EXPECT_EQ(s.myPlayerViewController->URL()->absoluteString(), address);
}
