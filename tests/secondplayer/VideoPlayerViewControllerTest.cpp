#include <gtest/gtest.h>

#include "app/player/VideoPlayerViewController.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/Player.h"
#include "kit/ui/Screen.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"

namespace {

// What the screen hears from its media side, in order.
class Recorder : public AVPlayerDurationDelegate {
public:
    void setAVPlayerDuration(double seconds) override {
        calls.push_back("duration");
        duration = seconds;
    }
    void removePlayerTimeObserver() override { calls.push_back("removeObserver"); }
    void setIsPlaying(bool playing) override { calls.push_back(playing ? "playing" : "stopped"); }
    void playInAnotherPlayerDelay() override { calls.push_back("handOffAfterLoading"); }
    void playInAnotherPlayerToHandleError() override { calls.push_back("handOffAfterFailure"); }
    std::vector<std::string> calls;
    double duration = 0;
};

class MediaSide : public ::testing::Test {
protected:
    MediaSide() { kit::Player::setAudioSinkFactory("fakesink"); }
    std::string media(const std::string& name, const std::string& container) {
        const std::string path = dir / name;
        qvtest::makeMedia(path, container);
        return path;
    }
    bool waitFor(const std::function<bool()>& done) { return kit::RunLoop::main().runUntil(done, 20); }

    qvtest::TestHome home;
    qvtest::TempDir dir;
};

}  // namespace

// A QuickTime file: its duration, the item's unknown status, then playback in the one player,
// whose pictures reach the view; a second file reuses the player.
TEST_F(MediaSide, PlaysInOnePlayerReusedForTheNextFile) {
    Recorder recorder;
    auto vc = std::make_shared<VideoPlayerViewController>();
    vc->setDelegate(&recorder);
    vc->view()->setFrame({0, 0, 320, 180});

    vc->setURL(kit::URL::fileURL(media("a.mp4", "mp4")));
    ASSERT_TRUE(waitFor([&] { return recorder.calls.size() >= 3; }));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"duration", "removeObserver", "playing"}));
    EXPECT_NEAR(recorder.duration, 2.0, 0.1);
    ASSERT_TRUE(vc->player);
    EXPECT_EQ(vc->player->rate(), 1.0f);
    EXPECT_EQ(vc->playerView->player(), vc->player);
    ASSERT_TRUE(waitFor([&] { return vc->playerView->frameCount() > 0; }));
    auto frame = vc->playerView->currentFrame();
    const double scale = kit::Screen::mainScreen()->scale();
    EXPECT_EQ(frame->width, static_cast<int>(320 * scale)) << "fitted to the view, in pixels";
    EXPECT_EQ(frame->height, static_cast<int>(180 * scale));

    auto first = vc->player;
    recorder.calls.clear();
    vc->setURL(kit::URL::fileURL(media("b.m4a", "m4a")));
    ASSERT_TRUE(waitFor([&] { return recorder.calls.size() >= 3; }));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"duration", "removeObserver", "playing"}));
    EXPECT_EQ(vc->player, first);
    EXPECT_EQ(vc->player->currentItem(), vc->playerItem);
}

// A container the framework does not take is reported for the hand-off after its keys load;
// the container inside decides, not the name, so Matroska named .mp4 and bytes that are no media
// at all go too. A missing file, which has no failure reason, leaves the screen idle.
TEST_F(MediaSide, RejectedFilesAreReportedForTheHandOff) {
    Recorder recorder;
    auto vc = std::make_shared<VideoPlayerViewController>();
    vc->setDelegate(&recorder);
    qvtest::writeFile(dir / "noise.mp4", std::string(4096, '\x5a'));
    for (const auto& path : {media("c.mkv", "mkv"), media("inside-matroska.mp4", "mkv"), dir / "noise.mp4"}) {
        SCOPED_TRACE(path);
        recorder.calls.clear();
        vc->setURL(kit::URL::fileURL(path));
        ASSERT_TRUE(waitFor([&] { return !recorder.calls.empty(); }));
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"handOffAfterLoading"}));
        EXPECT_FALSE(vc->player);
    }

    recorder.calls.clear();
    vc->setURL(kit::URL::fileURL(dir / "missing.mp4"));
    kit::RunLoop::main().runFor(2.0);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(vc->player);
}

// Only the latest location is answered: a slow first answer after a second setURL is dropped.
TEST_F(MediaSide, OnlyTheLatestLocationIsPrepared) {
    Recorder recorder;
    auto vc = std::make_shared<VideoPlayerViewController>();
    vc->setDelegate(&recorder);
    const auto mkv = kit::URL::fileURL(media("d.mkv", "mkv"));
    const auto mp4 = kit::URL::fileURL(media("e.mp4", "mp4"));
    vc->setURL(mkv);
    vc->setURL(mp4);
    ASSERT_TRUE(waitFor([&] { return recorder.calls.size() >= 3; }));
    kit::RunLoop::main().runFor(0.3);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"duration", "removeObserver", "playing"}));
    EXPECT_EQ(vc->playerItem->asset()->url(), mp4);
}
