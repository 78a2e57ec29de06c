#include <gtest/gtest.h>

#include <cmath>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/AudioSession.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/media/MoviePlayerView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Slider.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

using kit::MovieFinishReason;
using kit::MoviePlayerController;

namespace {

// The platform movie player as a user meets it: a screen with a navigation bar below it, real
// time, no sound device.
class MovieControls : public ::testing::Test {
protected:
    MovieControls() : ui("phone", /*fakeClock=*/false) {
        kit::Player::setAudioSinkFactory("fakesink");
        screen = std::make_shared<kit::ViewController>();
        navigation = ui.show(screen);
        auto& center = kit::NotificationCenter::defaultCenter();
        for (auto name : {kit::MoviePlayerDidExitFullscreenNotification, kit::MoviePlayerPlaybackDidFinishNotification})
            center.addObserver(this, std::string(name), nullptr, [this](const kit::Notification& n) {
                events.push_back(n.name);
                if (n.name == kit::MoviePlayerPlaybackDidFinishNotification)
                    reason = int(n.userInfo[kit::MoviePlayerPlaybackDidFinishReasonUserInfoKey].toInteger());
            });
    }
    ~MovieControls() override {
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        movie.reset();
        kit::AudioSession::sharedInstance().reset();
        kit::RunLoop::main().runPending();
    }

    // As the local lists start it: full screen, its view in the screen's view, playing.
    void start(const std::string& name, const std::string& container, double seconds) {
        const std::string path = dir / name;
        qvtest::makeMedia(path, container, {seconds});
        movie = MoviePlayerController::initWithContentURL(kit::URL::fileURL(path));
        movie->setFullscreenAnimated(true, true);
        auto view = movie->view();
        view->setFrame(screen->view()->bounds());
        screen->view()->addSubview(view);
        movie->play();
        ui.driver().settle();
    }
    kit::MoviePlayerView& controls() { return *movie->controlsView(); }
    // They hide by themselves after a few seconds of playback, which a loaded machine may reach.
    void showControls() {
        if (controls().controlsHidden()) ui.driver().tapAt(ui.window().bounds().center());
        ASSERT_FALSE(controls().controlsHidden());
    }
    // Whether what is under a point of the window belongs to the movie player.
    bool moviePlayerAt(kit::Point p) {
        kit::View* hit = ui.window().hitTest(p);
        return hit && hit->isDescendantOfView(movie->controlsView().get());
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 30) { return ui.driver().runUntil(done, seconds); }
    std::vector<std::string> exitThenFinish() const {
        return {std::string(kit::MoviePlayerDidExitFullscreenNotification),
                std::string(kit::MoviePlayerPlaybackDidFinishNotification)};
    }

    qvtest::UIEnvironment ui;
    qvtest::TempDir dir;
    std::shared_ptr<kit::ViewController> screen;
    std::shared_ptr<kit::NavigationController> navigation;
    std::shared_ptr<MoviePlayerController> movie;
    std::vector<std::string> events;
    int reason = -1;
};

}  // namespace

TEST(MoviePlayerTimes, AreShownAsThePhoneShowsThem) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0:00"}, {7.9, "0:07"}, {754, "12:34"}, {3723, "1:02:03"}, {NAN, "--:--"}, {-1, "--:--"}, {INFINITY, "--:--"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(kit::MoviePlayerView::timeText(seconds), text) << seconds;
}

// In full screen the player covers the whole window, the navigation bar of the screen below
// included; its controls play, pause and seek; Done ends it and gives the screen back.
TEST_F(MovieControls, FullScreenControlsPlayPauseSeekAndDone) {
    start("clip.mp4", "mp4", 6.0);
    ASSERT_FALSE(navigation->isNavigationBarHidden());
    const kit::Rect bounds = ui.window().bounds();
    EXPECT_TRUE(moviePlayerAt({bounds.midX(), 40})) << "over the navigation bar\n" << ui.driver().dumpScreen();
    EXPECT_TRUE(moviePlayerAt({bounds.midX(), bounds.maxY() - 5}));

    // The clip lasts a little over 6 s (its sound), so the remaining time reads "-0:04" only a
    // moment after the elapsed time reads "0:01"; a loaded machine may tick in between.
    ASSERT_TRUE(waitFor([&] {
        return controls().elapsedLabel()->text() == "0:01" && controls().remainingLabel()->text() == "-0:04";
    })) << controls().elapsedLabel()->text() << " " << controls().remainingLabel()->text();
    EXPECT_TRUE(controls().positionSlider()->isEnabled());
    EXPECT_NEAR(controls().positionSlider()->maximumValue(), 6.0, 0.2);

    showControls();
    ui.driver().tapButton("Pause");
    EXPECT_EQ(movie->playbackState(), kit::MoviePlaybackState::Paused);
    ASSERT_TRUE(ui.driver().button("Play"));
    const double pausedAt = movie->currentPlaybackTime();
    waitFor([] { return false; }, 0.5);
    EXPECT_NEAR(movie->currentPlaybackTime(), pausedAt, 0.05) << "paused";
    showControls();
    ui.driver().tapButton("Play");
    EXPECT_EQ(movie->playbackState(), kit::MoviePlaybackState::Playing);

    showControls();
    ui.driver().slide(*controls().positionSlider(), 4.0f);
    ASSERT_TRUE(waitFor([&] { return movie->currentPlaybackTime() >= 3.9; }));
    EXPECT_LT(movie->currentPlaybackTime(), 5.5);

    // A tap on the picture hides the controls and another brings them back.
    showControls();
    ui.driver().tapAt({bounds.midX(), bounds.midY()});
    EXPECT_TRUE(controls().controlsHidden());
    EXPECT_FALSE(ui.driver().button("Done"));
    ui.driver().tapAt({bounds.midX(), bounds.midY()});
    EXPECT_FALSE(controls().controlsHidden());

    ui.driver().tapButton("Done");
    EXPECT_EQ(events, exitThenFinish());
    EXPECT_EQ(reason, int(MovieFinishReason::UserExited));
    EXPECT_FALSE(movie->isFullscreen());
    EXPECT_FALSE(moviePlayerAt({bounds.midX(), 40})) << "the navigation bar is uncovered again";
}

// At the end it leaves full screen by itself before it finishes, so its owner gets its screen
// back whichever notification it listens to.
TEST_F(MovieControls, TheEndLeavesFullScreen) {
    start("short.mp4", "mp4", 1.0);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; })) << ::testing::PrintToString(events);
    EXPECT_EQ(events, exitThenFinish());
    EXPECT_EQ(reason, int(MovieFinishReason::PlaybackEnded));
    EXPECT_FALSE(movie->isFullscreen());
    EXPECT_FALSE(moviePlayerAt({ui.window().bounds().midX(), 40}));
    EXPECT_EQ(controls().playPauseButton()->accessibilityLabel(), "Play");
}

// A medium the framework does not take ends the same way, with the error.
TEST_F(MovieControls, AnUnplayableMediumLeavesFullScreenWithAnError) {
    start("film.mp4", "mkv", 1.0);
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; })) << ::testing::PrintToString(events);
    EXPECT_EQ(events, exitThenFinish());
    EXPECT_EQ(reason, int(MovieFinishReason::PlaybackError));
    EXPECT_FALSE(moviePlayerAt({ui.window().bounds().midX(), 40}));
}

// Full screen follows the window when the device turns, whether or not the owner placed the view.
TEST_F(MovieControls, FullScreenFollowsARotation) {
    const std::string path = dir / "turn.mp4";
    qvtest::makeMedia(path, "mp4", {3.0});
    movie = MoviePlayerController::initWithContentURL(kit::URL::fileURL(path));
    movie->setFullscreenAnimated(true, false);
    movie->play();
    ui.driver().settle();
    EXPECT_EQ(controls().convertRectToView(controls().bounds(), nullptr), ui.window().bounds());
    ui.driver().rotate(kit::DeviceOrientation::LandscapeLeft);
    const kit::Rect turned = ui.window().bounds();
    EXPECT_GT(turned.width(), turned.height());
    EXPECT_EQ(controls().convertRectToView(controls().bounds(), nullptr), turned);
    EXPECT_TRUE(moviePlayerAt({turned.maxX() - 5, 5}));
}
