#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/player/BFStepper.h"
#include "app/player/BookmarkTable.h"
#include "app/player/OvelPopupWindow.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/VideoView.h"
#include "kit/ui/Window.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"

using playertest::PlayerHarness;

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// An empty screen: no item, so only the HUD's timing counts.
QuorivistaMovieViewController& openEmpty(PlayerHarness& h) {
    return h.open([](QuorivistaMovieViewController& p) { p.setIsBrowserFile(true); });
}

QuorivistaMovieViewController& openClip(PlayerHarness& h, double seconds = 10) {
    const std::string dir = h.documents() + "/Clips";
    playertest::makeClips(dir, {"a.mkv", "b.mkv"}, seconds);
    return h.open([&](QuorivistaMovieViewController& p) {
        p.setUrl(kit::URL::fileURL(dir + "/a.mkv"));
        p.setFilePath(dir + "/a.mkv");
    });
}

bool hudShown(QuorivistaMovieViewController& p) {
    return p.hudVisibility && p.HUDView->alpha() == 1 && p.topView->alpha() == 1 && !p.HUDView->isHidden();
}

}  // namespace

TEST(PlayerHUD, HidesAfterTheChosenTime) {
    struct Case {
        std::optional<std::string> stored;
        double seconds;  // 0: never
        std::string_view storedAfter;
    };
    for (const auto& c : {Case{std::nullopt, 7, "Default"}, Case{"Default", 7, "Default"}, Case{"15", 15, "15"},
                          Case{"30", 30, "30"}, Case{"60", 60, "60"}, Case{"300", 300, "300"},
                          Case{"600", 600, "600"}, Case{"Never", 0, "Never"}}) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        PlayerHarness h("tablet", /*fakeClock=*/true);
        if (c.stored) defaults().setObject(settings::kHUDDisappearTime, kit::Value(*c.stored));
        auto& p = openEmpty(h);
        EXPECT_EQ(defaults().stringForKey(settings::kHUDDisappearTime), std::string(c.storedAfter));
        ASSERT_TRUE(hudShown(p));
        if (c.seconds == 0) {
            EXPECT_EQ(p.HUDDisappearTimeLength, "Never");
            h.driver().advance(3600);
            EXPECT_TRUE(hudShown(p));
            continue;
        }
        h.driver().advance(c.seconds - 0.5);
        EXPECT_TRUE(hudShown(p));
        h.driver().advance(1);
        EXPECT_FALSE(p.hudVisibility);
        EXPECT_EQ(p.HUDView->alpha(), 0);
        EXPECT_TRUE(p.HUDView->isHidden());  // after the fade-out
        EXPECT_TRUE(p.topView->isHidden());
        // A tap brings it back, and it hides again after the same time.
        h.driver().tap(*p.movieView);
        h.driver().advance(0.5);  // a double tap would have come by now
        EXPECT_TRUE(hudShown(p));
        h.driver().advance(c.seconds);
        EXPECT_FALSE(p.hudVisibility);
    }
}

TEST(PlayerHUD, AnActionStartsTheTimeAgain) {
    PlayerHarness h("tablet", true);
    auto& p = openEmpty(h);
    h.driver().advance(5);
    p.toggleFullscreenNormalscreen();
    h.driver().advance(5);
    EXPECT_TRUE(p.hudVisibility);  // 10 s after appearing, 5 s after the action
    h.driver().advance(2.5);
    EXPECT_FALSE(p.hudVisibility);
}

// Re-arming and hiding cancel the HUD's own pending calls only: another pending call of the
// screen (a hand-off to the other player, say) still runs.
TEST(PlayerHUD, TheAutoHideLeavesTheScreensOtherCallsAlone) {
    PlayerHarness h("tablet", true);
    auto& p = openEmpty(h);
    bool handedOff = false;
    kit::performAfterDelayGuarded(p.lifeToken(), &p, "handOff", 3, [&] { handedOff = true; });
    p.togglePlayOrPause();
    p.volume();
    p.setHudVisibility(false);
    h.driver().advance(3.5);
    EXPECT_TRUE(handedOff);
}

TEST(PlayerHUD, AMessageShowsForASecondUnlessAnActionFollows) {
    PlayerHarness h("tablet", true);
    auto& p = openEmpty(h);
    p.updateTrackInfo(std::string("One"));
    p.updateTrackInfo(std::string("Two"));  // replaces the text, keeps the time
    EXPECT_EQ(p.TrackInfoView->text(), "Two");
    EXPECT_EQ(p.TrackInfoView->alpha(), 1);
    h.driver().advance(1.1);
    EXPECT_EQ(p.TrackInfoView->alpha(), 0);
    EXPECT_FALSE(p.DisplayFlag);

    // Shown just before a play/pause tap: it stays until the HUD hides.
    p.updateTrackInfo(std::string("Three"));
    p.togglePlayOrPause();
    h.driver().advance(3);
    EXPECT_EQ(p.TrackInfoView->alpha(), 1);
    h.driver().advance(5);
    EXPECT_FALSE(p.hudVisibility);
    EXPECT_EQ(p.TrackInfoView->alpha(), 0);
}

TEST(PlayerHUD, CropTogglesTheEngineCropAndTheButton) {
    struct Case {
        std::string_view device;
        std::string crop;
    };
    for (const auto& c : {Case{"phone:320x568", "16:9"}, Case{"phone:375x667", ""}, Case{"tablet", "4:3"}}) {
        SCOPED_TRACE(c.device);
        PlayerHarness h(c.device, true);
        auto& p = openEmpty(h);
        ASSERT_EQ(p.isFullscreen, 0);
        h.driver().tapBarItem("fullscreen.png");
        EXPECT_EQ(p.isFullscreen, 1);
        EXPECT_EQ(p.fullscreenButton->image()->name(), "normalscreen.png");
        EXPECT_EQ(p._mediaPlayer->videoCropGeometry(), c.crop);
        h.driver().tapBarItem("normalscreen.png");
        EXPECT_EQ(p.isFullscreen, 0);
        EXPECT_EQ(p._mediaPlayer->videoCropGeometry(), "");
    }
}

// "Change Display Size" changes the picture itself: the frames the movie view shows lose the
// outer stripes of a 16:9 picture cropped to the tablet's 4:3, and get them back.
TEST(PlayerHUD, CropChangesThePictureOnTheScreen) {
    PlayerHarness h("tablet");
    const std::string clip = h.documents() + "/stripes.mkv";
    qvtest::StripesSpec spec;
    spec.seconds = 60;
    qvtest::makeStripes(clip, spec);
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(clip));
        s.setFilePath(clip);
    });
    ASSERT_TRUE(h.waitUntilPlaying());
    // The newest frame has that size and shows those stripes at its left and right edges.
    auto shows = [&](int width, int height, int left, int right) {
        return h.driver().runUntil([&] {
            auto f = p.movieView->currentFrame();
            return f && f->width == width && f->height == height &&
                   qvtest::stripeAt(*f, width / 16, height / 2) == left &&
                   qvtest::stripeAt(*f, width - 1 - width / 16, height / 2) == right;
        }, 20);
    };
    // The whole picture at the width of the view, 768 x 432 of the 1280 x 720 stream.
    EXPECT_TRUE(shows(768, 432, 0, 7));
    h.driver().tapBarItem("fullscreen.png");
    EXPECT_EQ(p._mediaPlayer->videoCropGeometry(), "4:3");
    EXPECT_TRUE(shows(768, 576, 1, 6));
    h.driver().tapBarItem("normalscreen.png");
    EXPECT_TRUE(shows(768, 432, 0, 7));
    // The gesture does the same.
    kit::Point mid{p.movieView->bounds().midX(), p.movieView->bounds().midY()};
    h.driver().sendGesture(*p.movieView, kit::GestureEvent::tap(mid, 2, 1));
    EXPECT_EQ(p.isFullscreen, 1);
    EXPECT_TRUE(shows(768, 576, 1, 6));
}

// Scrubbing: holding the slider shows the scrub panel; moving it moves the engine's position; a
// finger moved away from the slider scrubs at half the speed.
TEST(PlayerHUD, ScrubbingMovesTheEnginesPosition) {
    PlayerHarness h;
    auto& p = openClip(h, 20);
    auto& engine = *p._mediaPlayer;
    ASSERT_TRUE(h.waitUntilPlaying());
    ASSERT_TRUE(h.driver().runUntil([&] { return engine.length() > 0; }, 30));
    auto& slider = *p.positionSlider;
    auto& window = h.driver().window();
    const kit::Rect track = slider.trackRect();
    auto at = [&](double fraction, double dy) {
        return slider.convertPointToView({track.x() + track.width() * fraction, track.midY() + dy}, nullptr);
    };
    engine.pause();
    ASSERT_TRUE(h.driver().runUntil([&] { return !engine.isPlaying(); }, 30));
    engine.setPosition(0);
    slider.setValue(0);

    window.sendTouchDown(at(0, 0));
    h.driver().settle();
    EXPECT_FALSE(p.scrubbingView->isHidden());
    EXPECT_TRUE(p.filenameView->isHidden());
    EXPECT_EQ(p.scrubbingHelp->text(), "Slide your finger down to adjust the scrubbing rate.");
    window.sendTouchMoved(at(0.5, 0));
    h.driver().settle();
    EXPECT_NEAR(slider.value(), 0.5, 0.01);
    EXPECT_EQ(p.scrubbingSpeed->text(), "Hi-Speed Scrubbing");
    // On a tablet the half speed starts 100 points away.
    window.sendTouchMoved(at(0.5, 120));
    window.sendTouchMoved(at(0.9, 120));
    h.driver().settle();
    EXPECT_NEAR(slider.value(), 0.7, 0.01);
    EXPECT_EQ(p.scrubbingSpeed->text(), "Half-Speed Scrubbing");
    window.sendTouchUp(at(0.9, 120));
    h.driver().settle();
    EXPECT_TRUE(p.scrubbingView->isHidden());
    EXPECT_FALSE(p.filenameView->isHidden());
    EXPECT_TRUE(h.driver().runUntil([&] { return std::fabs(engine.position() - 0.7f) < 0.05f; }, 30))
        << engine.position();
    // The times follow the slider: 70 % of 20 s.
    auto label = std::dynamic_pointer_cast<kit::Label>(p.currentTimeLabel->customView());
    EXPECT_EQ(label->text(), "00:14");
}

TEST(PlayerHUD, PlayPauseReachesTheEngine) {
    PlayerHarness h;
    auto& p = openClip(h, 10);
    auto& engine = *p._mediaPlayer;
    ASSERT_TRUE(h.waitUntilPlaying());
    h.driver().tap(*p.playPauseButton);
    EXPECT_TRUE(h.driver().runUntil([&] { return engine.state() == engine::MediaPlayerState::Paused; }, 30));
    h.driver().tap(*p.playPauseButton);
    EXPECT_TRUE(h.waitUntilPlaying());
}

// The engine player's popup: a delay step reaches the engine, a bookmark plays at its
// position, and the button pressed again closes the popup.
TEST(PlayerHUD, PopupPanelsReachTheEngine) {
    PlayerHarness h;
    auto& p = openClip(h, 20);
    auto& engine = *p._mediaPlayer;
    ASSERT_TRUE(h.waitUntilPlaying());
    BookmarkTable::add(*p.storeFilePath, 9000);
    auto& d = h.driver();
    d.tap(*p.sleepButton);
    auto popup = QuorivistaMovieViewController::openPopupWindow();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(d.runUntil([&] { return popup->choiceTableView != nullptr; }, 30));
    EXPECT_EQ(popup->choiceTableView->numberOfRowsInSection(0), 6);
    d.tapRowTitled("Audio Delay", popup->choiceTableView.get());
    d.tap(*popup->audioStepper->minusButton());  // the right segment: plus
    EXPECT_EQ(engine.audioDelay(), 100);
    EXPECT_EQ(defaults().stringForKey(settings::kAudioDelay), "1");
    d.tap(*p.sleepButton);  // pressed again: closed
    EXPECT_FALSE(QuorivistaMovieViewController::openPopupWindow());
    d.runUntil([&] { return !p.view()->viewWithTag(OvelPopupWindow::kBackgroundTag); }, 30);

    d.tap(*p.sleepButton);
    popup = QuorivistaMovieViewController::openPopupWindow();
    ASSERT_TRUE(d.runUntil([&] { return popup->choiceTableView != nullptr; }, 30));
    d.tapRowTitled("Bookmark", popup->choiceTableView.get());
    d.tapRow({0, 0}, popup->bookmarkTableView.get());
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(d.runUntil([&] { return std::llabs(engine.time().value.value_or(0) - 9000) < 1500; }, 30))
        << engine.time().stringValue();
    d.runUntil([&] { return !p.view()->viewWithTag(OvelPopupWindow::kBackgroundTag); }, 30);
}

// The popup belongs to the item it was opened on: next, previous and the end of the item close it.
TEST(PlayerHUD, NextPreviousAndTheEndOfTheItemCloseThePopup) {
    for (const std::string how : {"next", "previous", "end"}) {
        SCOPED_TRACE(how);
        PlayerHarness h;
        defaults().setObject(settings::kLoopIndex, kit::Value("One"));  // the screen stays at the end
        auto& p = openClip(h, how == "end" ? 2 : 20);
        ASSERT_TRUE(h.waitUntilPlaying());
        auto& d = h.driver();
        d.tap(*p.sleepButton);
        auto popup = QuorivistaMovieViewController::openPopupWindow();
        ASSERT_TRUE(popup);
        if (how == "next")
            d.tap(*p.nextButton);
        else if (how == "previous")
            d.tap(*p.previousButton);
        else
            d.runUntil([&] { return !popup->isOpen(); }, 20);
        EXPECT_FALSE(popup->isOpen());
        EXPECT_FALSE(QuorivistaMovieViewController::openPopupWindow());
        EXPECT_TRUE(d.runUntil([&] { return !p.view()->viewWithTag(OvelPopupWindow::kBackgroundTag); }, 5));
    }
}

// The in-player play list: a row of an M3U list plays its entry; a row of a CUE sheet seeks to
// its track inside the one file.
TEST(PlayerHUD, PlayListRowsPlayOrSeek) {
    PlayerHarness h;
    const std::string dir = h.documents() + "/Lists";
    playertest::makeClips(dir, {"1.mkv", "2.mkv", "album.mkv"}, 20);
    qvtest::writeFile(dir + "/list.m3u", "1.mkv\n2.mkv\n");
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(dir + "/list.m3u"));
        s.setFilePath(dir + "/list.m3u");
    });
    ASSERT_EQ(p.showList.size(), 2u);
    EXPECT_EQ(p.showTableView->indexPathForSelectedRow(), (kit::IndexPath{0, 0}));  // the entry playing
    h.driver().tapRow({0, 1}, p.showTableView.get());
    EXPECT_EQ(p.start_position, 1);
    EXPECT_EQ(p.showTableView->indexPathForSelectedRow(), (kit::IndexPath{0, 1}));
    EXPECT_EQ(h.playingURL(), playertest::fileURL(dir + "/2.mkv"));
}

TEST(PlayerHUD, CueRowsSeekWithinTheFile) {
    PlayerHarness h;
    const std::string dir = h.documents() + "/Cue";
    playertest::makeClips(dir, {"album.mkv"}, 20);
    qvtest::writeFile(dir + "/album.cue",
                      "REM x\nFILE \"album.mkv\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:12:00\n");
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(dir + "/album.cue"));
        s.setFilePath(dir + "/album.cue");
    });
    ASSERT_EQ(p.showList.size(), 2u);
    ASSERT_TRUE(h.waitUntilPlaying());
    h.driver().tapRow({0, 1}, p.showTableView.get());
    EXPECT_TRUE(h.driver().runUntil([&] { return p._mediaPlayer->time().value.value_or(0) >= 11000; }, 30))
        << p._mediaPlayer->time().stringValue();
}
