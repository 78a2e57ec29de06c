#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/player/BFStepper.h"
#include "app/player/BookmarkTable.h"
#include "app/player/OvelPopupWindow.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/NowPlaying.h"
#include "kit/media/PlayerLayer.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/VideoView.h"
#include "kit/ui/Window.h"
#include "tests/secondplayer/SecondPlayerHarness.h"

using secondtest::SecondPlayerTest;

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
}  // namespace

class SecondPlayerHUD : public SecondPlayerTest {};

// The play/pause button, the fill button and the gestures' quick actions of the second player.
TEST_F(SecondPlayerHUD, TransportAndQuickActions) {
    const std::string a = docs + "/V/a.mp4";
    makeClips({a}, 20.0);
    defaults().setObject(settings::kHUDDisappearTime, kit::Value("Never"));
    defaults().setObject(settings::kFastForward, kit::Value("60"));
    defaults().setObject(settings::kFastRewind, kit::Value("5"));
    auto& s = open(a);
    ASSERT_TRUE(waitUntilPlaying(a));
    ASSERT_TRUE(waitFor([&] { return s.durationTime > 0 && s.isPlaying; }));
    auto player = s.myPlayerViewController->player;
    auto& d = env.driver();

    d.tap(*s.playPauseButton);
    EXPECT_FALSE(s.isPlaying);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(s.playPauseButton->currentImage()->name(), "Play~ipad.png");
    d.tap(*s.playPauseButton);
    EXPECT_TRUE(s.isPlaying);
    EXPECT_EQ(player->rate(), 1);

    d.tapBarItem("fullscreen.png");
    EXPECT_EQ(s.isFullscreen, 1);
    EXPECT_EQ(s.myPlayerViewController->playerView->videoFillMode(), kit::PlayerLayer::VideoGravity::ResizeAspectFill);

    // A forward jump past the end stops a second before it.
    s.gesturesDone("Fast Forward");
    EXPECT_EQ(s.TrackInfoView->text(), "Fast Forward: 60s");
    EXPECT_TRUE(waitFor([&] { return std::fabs(position() - (s.durationTime - 1)) < 1.1; }, 10)) << position();
    s.gesturesDone("Fast Rewind");
    EXPECT_EQ(s.TrackInfoView->text(), "Fast Rewind: 5s");
    s.gesturesDone("Switch Audio Track Forward");
    EXPECT_EQ(s.TrackInfoView->text(), "Audio Default");
    s.gesturesDone("Switch Audio Channels Rewind");
    EXPECT_EQ(s.TrackInfoView->text(), "Audio Channels:Default");
    s.gesturesDone("Increase Playback Speed");  // the platform player keeps its speed
    EXPECT_EQ(player->rate(), 1);

    // Remote play/pause.
    kit::Application::sharedApplication().sendRemoteControlEvent(kit::EventSubtype::RemoteControlTogglePlayPause);
    EXPECT_FALSE(s.isPlaying);
}

// Two subtitle files: forward from the second turns subtitles off, the next forward loads the
// first again; rewind from the first turns them off.
TEST_F(SecondPlayerHUD, SubtitleFilesCycleWithAnOffStep) {
    const std::string a = docs + "/V/a.mp4";
    makeClips({a}, 5.0);
    put(docs + "/V/a.srt", "1\n00:00:00,000 --> 00:00:04,000\nOne\n");
    put(docs + "/V/a.en.srt", "1\n00:00:00,000 --> 00:00:04,000\nTwo\n");
    auto& s = open(a);
    ASSERT_TRUE(waitFor([&] { return s.srtTrack.size() == 2; }));
    s.j = 1;
    s.SwitchSubtitleForward();
    EXPECT_EQ(s.TrackInfoView->text(), "Subtitle Disable");
    EXPECT_EQ(s.j, 2);
    s.SwitchSubtitleForward();
    EXPECT_EQ(s.j, 0);
    EXPECT_EQ(s.TrackInfoView->text(), "Subtitle Track 1");
    s.SwitchSubtitleRewind();
    EXPECT_EQ(s.j, -1);
    EXPECT_EQ(s.TrackInfoView->text(), "Subtitle Disable");
    s.SwitchSubtitleRewind();
    EXPECT_EQ(s.j, 1);
    EXPECT_EQ(s.TrackInfoView->text(), "Subtitle Track 2");
}

// Holding the slider stops the player and the tick; each move seeks; letting go restores both.
TEST_F(SecondPlayerHUD, ScrubbingSeeksAndRestoresTheRate) {
    const std::string a = docs + "/V/a.mp4";
    makeClips({a}, 20.0);
    auto& s = open(a);
    ASSERT_TRUE(waitUntilPlaying(a));
    ASSERT_TRUE(waitFor([&] { return s.mTimeObserver != nullptr; }));
    auto player = s.myPlayerViewController->player;
    auto& slider = *s.positionSlider;
    auto& w = env.window();
    const kit::Rect track = slider.trackRect();
    auto at = [&](double f) { return slider.convertPointToView({track.x() + track.width() * f, track.midY()}, nullptr); };
    const double from = (slider.value() - slider.minimumValue()) / (slider.maximumValue() - slider.minimumValue());
    w.sendTouchDown(at(from));
    env.driver().settle();
    EXPECT_EQ(player->rate(), 0);
    EXPECT_FALSE(s.mTimeObserver);
    EXPECT_FALSE(s.scrubbingView->isHidden());
    w.sendTouchMoved(at(0.5));
    env.driver().settle();
    EXPECT_TRUE(waitFor([&] { return std::fabs(position() - s.durationTime * 0.5) < 1.0; }, 10)) << position();
    w.sendTouchUp(at(0.5));
    env.driver().settle();
    EXPECT_EQ(player->rate(), 1);
    EXPECT_TRUE(s.mTimeObserver);
    EXPECT_TRUE(s.scrubbingView->isHidden());
}

// The popup of the second player: the reduced list for its files; a bookmark plays at its
// position; the delay reaches the subtitles.
TEST_F(SecondPlayerHUD, PopupOffersSubtitlesDelayAndBookmarks) {
    const std::string a = docs + "/V/a.m4v";
    makeClips({a}, 20.0);
    BookmarkTable::add(a, 12000);
    auto& s = open(a);
    ASSERT_TRUE(waitUntilPlaying(a));
    auto& d = env.driver();
    d.tap(*s.sleepButton);
    auto popup = MainViewController::openPopupWindow();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitFor([&] { return popup->choiceTableView != nullptr; }, 5));
    EXPECT_EQ(defaults().stringForKey(settings::kISOFile), "NO");
    EXPECT_EQ(popup->choiceTableView->numberOfRowsInSection(0), 3);
    d.tapRowTitled("Subtitle Delay", popup->choiceTableView.get());
    d.tap(*popup->subtitleStepper->minusButton());  // the right segment, plus
    EXPECT_DOUBLE_EQ(s.subtitleDelay, 0.1);
    popup->closePopupWindow(nullptr);
    EXPECT_FALSE(defaults().hasKey(settings::kHardwareDecodeSubtitle));
    kit::RunLoop::main().runFor(0.7);  // the closing flip

    d.tap(*s.sleepButton);
    popup = MainViewController::openPopupWindow();
    ASSERT_TRUE(waitFor([&] { return popup->choiceTableView != nullptr; }, 5));
    d.tapRowTitled("Bookmark", popup->choiceTableView.get());
    d.tapRow({0, 0}, popup->bookmarkTableView.get());
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(waitFor([&] { return std::fabs(position() - 12) < 1.0; }, 10)) << position();
    kit::RunLoop::main().runFor(0.7);

    // The button opens the popup and, pressed again, closes it.
    d.tap(*s.sleepButton);
    EXPECT_TRUE(MainViewController::openPopupWindow());
    kit::RunLoop::main().runFor(0.3);
    d.tap(*s.sleepButton);
    EXPECT_FALSE(MainViewController::openPopupWindow());
    kit::RunLoop::main().runFor(0.7);
}

// Choosing the second row of the play list plays that entry from its start and shows it chosen.
TEST_F(SecondPlayerHUD, PlayListRowPlaysItsEntry) {
    const std::string F = docs + "/M";
    makeClips({F + "/a.mp4", F + "/b.mp4"}, 10.0);
    put(F + "/web.m3u", "#EXTM3U\n#EXTINF:1,First\nhttp://example.invalid/x/a.mp4\n#EXTINF:1,Second\nhttp://example.invalid/b.mp4\n");
    auto& s = open(F + "/web.m3u");
    ASSERT_TRUE(waitUntilPlaying(F + "/a.mp4"));
    EXPECT_EQ(s.showTableView->indexPathForSelectedRow(), (kit::IndexPath{0, 0}));
    env.driver().tapRow({0, 1}, s.showTableView.get());
    EXPECT_EQ(s.selectedPlayListRow, 1);
    EXPECT_EQ(MainViewController::resumeFraction(), 0);
    EXPECT_TRUE(waitUntilPlaying(F + "/b.mp4"));
    EXPECT_EQ(s.showTableView->indexPathForSelectedRow(), (kit::IndexPath{0, 1}));
}

// An audio file in the second player shows its tags and artwork.
TEST_F(SecondPlayerHUD, AnAudioFileShowsItsTagsAndArtwork) {
    const std::string F = docs + "/Music";
    std::filesystem::create_directories(F);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=blue:s=48x48 -frames:v 1 '" + F +
        "/cover.png' && ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=10 -i '" + F +
        "/cover.png' -map 0:a -map 1:v -c:a aac -c:v png -disposition:v attached_pic -metadata title='Tune'"
        " -metadata artist='Someone' -metadata album='Record' '" + F + "/tune.m4a'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg (Debian package ffmpeg) is needed";
    auto& s = open(F + "/tune.m4a");
    ASSERT_TRUE(waitFor([&] { return s.artworkView != nullptr; }, 15));
    EXPECT_EQ(s.titleView->text(), "Tune");
    EXPECT_EQ(s.artistView->text(), "Someone");
    EXPECT_EQ(s.albumNameView->text(), "Record");
    EXPECT_EQ(s.artworkView->bounds().size, (kit::Size{48, 48}));
    EXPECT_FALSE(s.lyricsView);
}

// In the background the tick tells the desktop's now-playing controls what plays.
TEST_F(SecondPlayerHUD, NowPlayingInTheBackground) {
    const std::string a = docs + "/V/a.mp4";
    makeClips({a}, 20.0);
    kit::NowPlaying::shared().setMetadata({});
    auto& s = open(a);
    ASSERT_TRUE(waitUntilPlaying(a));
    ASSERT_TRUE(waitFor([&] { return s.mTimeObserver != nullptr && s.durationTime > 0; }));
    EXPECT_EQ(kit::NowPlaying::shared().metadata().title, "");
    auto& application = kit::Application::sharedApplication();
    application.resignActive();
    application.enterBackground();
    EXPECT_TRUE(waitFor([] { return kit::NowPlaying::shared().metadata().title == "a.mp4"; }, 10));
    EXPECT_NEAR(kit::NowPlaying::shared().metadata().lengthSeconds, 20, 0.5);
    application.returnToForeground();
    application.becomeActive();
    kit::NowPlaying::shared().setMetadata({});
}
