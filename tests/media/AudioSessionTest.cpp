#include <gtest/gtest.h>

#include <thread>

#include "kit/media/AudioSession.h"
#include "kit/media/PlayerItem.h"
#include "tests/media/MediaTestSupport.h"

using kit::AudioSession;

namespace {
struct Delegate : kit::AudioSessionDelegate {
    std::vector<std::string> calls;
    void beginInterruption() override { calls.push_back("begin"); }
    void endInterruptionWithFlags(unsigned flags) override { calls.push_back("end " + std::to_string(flags)); }
};
}  // namespace

class AudioSessionTest : public MediaTest {};

TEST_F(AudioSessionTest, CategoryAndActivation) {
    auto& session = AudioSession::sharedInstance();
    kit::MediaError error;
    EXPECT_TRUE(session.setCategoryError(kit::AudioSessionCategoryPlayback, &error));
    EXPECT_EQ(session.category(), kit::AudioSessionCategoryPlayback);
    EXPECT_FALSE(session.setCategoryError("AVAudioSessionCategoryNonsense", &error));
    EXPECT_EQ(error.code, -50);
    EXPECT_EQ(session.category(), kit::AudioSessionCategoryPlayback);
    EXPECT_TRUE(session.setActiveError(true, nullptr));
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(session.setActiveError(false, nullptr));
    EXPECT_FALSE(session.isActive());
}

// An interruption pauses what plays, is posted, and reaches the delegate; injected from
// another thread, it arrives on the main thread.
TEST_F(AudioSessionTest, InterruptionPausesPlayersAndReachesTheDelegate) {
    auto& session = AudioSession::sharedInstance();
    auto delegate = std::make_shared<Delegate>();
    session.setDelegate(delegate);
    NotificationRecorder posted(std::string(kit::AudioSessionInterruptionNotification), nullptr);

    auto item = kit::PlayerItem::playerItemWithURL(fileURL(media("clip.mp4", "mp4", {4.0})));
    auto player = kit::Player::playerWithPlayerItem(item);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->currentTime().seconds() > 0.3; }));

    std::thread([&] { session.postInterruptionBegan(); }).join();
    ASSERT_TRUE(waitFor([&] { return !delegate->calls.empty(); }));
    EXPECT_EQ(player->rate(), 0.0f);
    const double pausedAt = player->currentTime().seconds();
    waitFor([] { return false; }, 0.4);
    EXPECT_NEAR(player->currentTime().seconds(), pausedAt, 0.05) << "stays paused";

    session.postInterruptionEndedWithFlags(1);
    ASSERT_TRUE(waitFor([&] { return delegate->calls.size() == 2; }));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "end 1"}));
    ASSERT_EQ(posted.received.size(), 2u);
    EXPECT_EQ(posted.received[0].userInfo[kit::AudioSessionInterruptionTypeKey].toInteger(), 1);
    EXPECT_EQ(posted.received[1].userInfo[kit::AudioSessionInterruptionTypeKey].toInteger(), 0);
    EXPECT_EQ(posted.received[1].userInfo[kit::AudioSessionInterruptionOptionKey].toInteger(), 1);
    EXPECT_EQ(player->rate(), 0.0f) << "the end of an interruption does not resume by itself";

    // A delegate that is gone is not called.
    delegate.reset();
    session.postInterruptionBegan();
    kit::RunLoop::main().runPending();
}

TEST_F(AudioSessionTest, RouteChangesReachListenersAndObservers) {
    auto& session = AudioSession::sharedInstance();
    std::vector<std::int64_t> reasons;
    int owner = 0;
    session.addRouteChangeListener(&owner, [&](const kit::Value& info) {
        reasons.push_back(info[kit::AudioSessionRouteChangeReasonListenerKey].toInteger());
    });
    NotificationRecorder posted(std::string(kit::AudioSessionRouteChangeNotification), nullptr);
    session.postRouteChange(kit::AudioSessionRouteChangeReasonOldDeviceUnavailable);
    session.postRouteChange(3);
    ASSERT_TRUE(waitFor([&] { return reasons.size() == 2; }));
    EXPECT_EQ(reasons, (std::vector<std::int64_t>{2, 3}));
    ASSERT_EQ(posted.received.size(), 2u);
    EXPECT_EQ(posted.received[0].userInfo[kit::AudioSessionRouteChangeReasonKey].toInteger(), 2);
    session.removeRouteChangeListener(&owner);
    session.postRouteChange(1);
    waitFor([&] { return posted.received.size() == 3; });
    EXPECT_EQ(reasons.size(), 2u);
}
