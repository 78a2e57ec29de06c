#include <gtest/gtest.h>

#include <cstdlib>

#include "app/player/MainViewController.h"
#include "app/settings/SettingsKeys.h"
#include "tests/home/HomeFixture.h"
#include "tests/support/MediaFiles.h"

using hometest::Home;

// The main road for local video: a real movie and a real song tapped in the home screen's local
// section play in the second player, through the platform's media framework, when "AVPlayer" is
// unset; the framework takes them, so no hand-off follows, and Done comes back home.
TEST(HomeOpening, RealFilesPlayInTheSecondPlayer) {
    setenv("QUORIVISTA_AUDIO_SINK", "fakesink", 1);
    Home h;
    const std::string movie = h.make("Movie.mp4"), song = h.make("song.m4a");
    qvtest::makeMedia(movie, "mp4", {.seconds = 3});
    qvtest::makeMedia(song, "m4a", {.seconds = 3, .video = false});
    Home::set(settings::kQuickTimeSwitch, kit::Value("NO"));
    Home::set(settings::kAVPlayer, kit::Value());
    auto& home = h.launch();
    for (const auto& [title, path] : {std::pair{"Movie.mp4", movie}, std::pair{"song.m4a", song}}) {
        SCOPED_TRACE(title);
        h.driver().tapRowTitled(title, &h.table());
        auto* second = h.topAs<MainViewController>();
        ASSERT_NE(second, nullptr) << h.driver().dumpScreen();
        auto& media = *second->myPlayerViewController;
        ASSERT_TRUE(h.driver().runUntil([&] { return second->isPlaying && media.player && media.player->rate() > 0; }, 20));
        ASSERT_TRUE(media.URL());
        EXPECT_EQ(media.URL()->pathDecoded(), path);
        EXPECT_EQ(second->allMediaList, (std::vector<std::string>{movie, song})) << "the media root is the queue";
        h.driver().settle();
        EXPECT_EQ(h.top(), second) << "the framework took the file";
        second->dismiss();
        h.driver().settle();
        ASSERT_EQ(h.top(), &home);
        h.navigation().setNavigationBarHidden(false);
        h.driver().settle();
    }
}
