#include <gtest/gtest.h>

#include "kit/media/MoviePlayerController.h"
#include "tests/media/MediaTestSupport.h"

using kit::MovieFinishReason;
using kit::MoviePlayerController;

namespace {
int reasonOf(const kit::Notification& n) {
    return static_cast<int>(n.userInfo[kit::MoviePlayerPlaybackDidFinishReasonUserInfoKey].toInteger());
}
}  // namespace

class MoviePlayer : public MediaTest {
protected:
    std::shared_ptr<MoviePlayerController> start(const std::string& path) {
        auto movie = MoviePlayerController::initWithContentURL(fileURL(path));
        movie->setFullscreenAnimated(true, true);
        movie->play();
        return movie;
    }
};

TEST_F(MoviePlayer, FinishesOnceAtTheEnd) {
    auto movie = start(media("clip.mp4", "mp4", {1.5}));
    NotificationRecorder finished(std::string(kit::MoviePlayerPlaybackDidFinishNotification), movie.get());
    ASSERT_TRUE(waitFor([&] { return !finished.received.empty(); }));
    EXPECT_EQ(reasonOf(finished.received[0]), static_cast<int>(MovieFinishReason::PlaybackEnded));
    EXPECT_NEAR(movie->duration(), 1.5, 0.1);
    EXPECT_EQ(movie->playbackState(), kit::MoviePlaybackState::Stopped);
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(finished.received.size(), 1u);
}

// A medium the framework does not take ends in the same notification, with the error.
TEST_F(MoviePlayer, FinishesWithAnErrorForAContainerItDoesNotTake) {
    auto movie = start(media("film.mp4", "mkv", {1.0}));
    NotificationRecorder finished(std::string(kit::MoviePlayerPlaybackDidFinishNotification), movie.get());
    ASSERT_TRUE(waitFor([&] { return !finished.received.empty(); }));
    EXPECT_EQ(reasonOf(finished.received[0]), static_cast<int>(MovieFinishReason::PlaybackError));
    EXPECT_FALSE(finished.received[0].userInfo["error"]["NSLocalizedFailureReason"].str().empty());
}

TEST_F(MoviePlayer, DoneLeavesFullScreenAndFinishes) {
    auto movie = start(media("clip.mp4", "mp4", {5.0}));
    std::vector<std::string> order;
    auto& center = kit::NotificationCenter::defaultCenter();
    for (auto name : {kit::MoviePlayerDidExitFullscreenNotification, kit::MoviePlayerPlaybackDidFinishNotification})
        center.addObserver(this, std::string(name), movie.get(), [&order](const kit::Notification& n) {
            order.push_back(n.name);
            if (n.name == kit::MoviePlayerPlaybackDidFinishNotification) {
                EXPECT_EQ(reasonOf(n), static_cast<int>(MovieFinishReason::UserExited));
            }
        });
    ASSERT_TRUE(waitFor([&] { return movie->currentPlaybackTime() > 0.3; }));
    EXPECT_TRUE(movie->isFullscreen());
    movie->done();
    EXPECT_FALSE(movie->isFullscreen());
    EXPECT_EQ(order, (std::vector<std::string>{std::string(kit::MoviePlayerDidExitFullscreenNotification),
                                               std::string(kit::MoviePlayerPlaybackDidFinishNotification)}));
    center.removeObserver(this);
}

TEST_F(MoviePlayer, RepeatOnePlaysAgainWithoutFinishing) {
    auto movie = MoviePlayerController::initWithContentURL(fileURL(media("loop.mp4", "mp4", {1.0})));
    movie->setRepeatMode(kit::MovieRepeatMode::One);
    movie->setScalingMode(kit::MovieScalingMode::AspectFill);
    EXPECT_EQ(movie->layer()->videoGravity(), kit::PlayerLayer::VideoGravity::ResizeAspectFill);
    NotificationRecorder finished(std::string(kit::MoviePlayerPlaybackDidFinishNotification), movie.get());
    movie->play();
    double highest = 0;
    bool wrapped = false;
    waitFor([&] {
        const double t = movie->currentPlaybackTime();
        if (t > 0.7) highest = t;
        if (highest > 0.7 && t < 0.5) wrapped = true;
        return wrapped;
    });
    EXPECT_TRUE(wrapped) << "the movie started again from the beginning";
    waitFor([] { return false; }, 1.2);
    EXPECT_TRUE(finished.received.empty());
    movie->stop();
    EXPECT_EQ(movie->playbackState(), kit::MoviePlaybackState::Stopped);
}
