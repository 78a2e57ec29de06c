#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "kit/media/Asset.h"
#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/HttpFolderServer.h"

using kit::Asset;
using kit::MediaTime;
using kit::Player;
using kit::PlayerItem;

namespace {
// Opens the item in a new player and waits until it is ready or failed.
std::shared_ptr<Player> openAndWait(const std::shared_ptr<PlayerItem>& item) {
    auto player = Player::playerWithPlayerItem(item);
    kit::RunLoop::main().runUntil([&] { return item->status() != PlayerItem::Status::Unknown; }, 20);
    return player;
}
}  // namespace

class PlayerPlayback : public MediaTest {};

// The second player's main road: an item becomes ready, plays, and its end is posted once.
TEST_F(PlayerPlayback, VideoAndAudioPlayToTheirEnd) {
    struct Case {
        const char* file;
        const char* container;
    };
    for (const auto& c : {Case{"clip.mp4", "mp4"}, Case{"song.m4a", "m4a"}}) {
        SCOPED_TRACE(c.file);
        auto item = PlayerItem::playerItemWithURL(fileURL(media(c.file, c.container)));
        std::vector<PlayerItem::Status> seen;
        item->addStatusObserver(this, [&](PlayerItem::Status s) { seen.push_back(s); }, /*initial=*/true);
        NotificationRecorder ends(std::string(kit::PlayerItemDidPlayToEndTimeNotification), item.get());

        auto player = openAndWait(item);
        ASSERT_EQ(item->status(), PlayerItem::Status::ReadyToPlay);
        EXPECT_EQ(seen, (std::vector<PlayerItem::Status>{PlayerItem::Status::Unknown, PlayerItem::Status::ReadyToPlay}));
        EXPECT_NEAR(item->duration().seconds(), 2.0, 0.1);

        const auto start = std::chrono::steady_clock::now();
        player->play();
        EXPECT_EQ(player->rate(), 1.0f);
        ASSERT_TRUE(waitFor([&] { return !ends.received.empty(); }));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GT(elapsed, 1.5) << "played in real time";
        waitFor([] { return false; }, 0.3);
        EXPECT_EQ(ends.received.size(), 1u);
        EXPECT_EQ(player->rate(), 0.0f) << "the player pauses at the end of its item";
        EXPECT_NEAR(player->currentTime().seconds(), 2.0, 0.1);
        item->removeStatusObserver(this);
    }
}

class PlayerAcceptance : public MediaTest {};

// Only the QuickTime family, MP3, AAC and HLS play; the container found inside decides, and a
// medium the framework does not take fails with a failure reason (so the app hands it to the
// engine player), while an unreachable one fails without.
TEST_F(PlayerAcceptance, ByNameAndByContainer) {
    struct Case {
        const char* name;
        const char* file;
        const char* container;  // nullptr: no file at all; "text": not media
        bool plays;
        bool failureReason;
    };
    const Case cases[] = {
        {"mp4", "a.mp4", "mp4", true, false},
        {"mp4 named .mov", "b.mov", "mp4", true, false},
        {"mp4 named .M4V in capitals", "c.M4V", "mp4", true, false},
        {"mp3", "d.mp3", "mp3", true, false},
        {"aac stream", "e.aac", "aac", true, false},
        {"mkv", "f.mkv", "mkv", false, true},
        {"mkv named .mp4", "g.mp4", "mkv", false, true},
        {"mp4 named .avi", "h.avi", "mp4", false, true},
        {"wav named .m4a", "i.m4a", "wav", false, true},
        {"text named .mp4", "j.mp4", "text", false, true},
        {"missing file", "k.mp4", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.file;
        if (c.container && std::string(c.container) == "text")
            qvtest::writeFile(path, "not a movie\n");
        else if (c.container)
            qvtest::makeMedia(path, c.container, qvtest::MediaContent{1.0});

        // The keys load off the main thread, as on the phone.
        auto asset = Asset::URLAssetWithURL(fileURL(path));
        std::atomic<bool> done{false}, onMain{true};
        asset->loadValuesAsynchronouslyForKeysCompletionHandler({"tracks", "playable", "duration"}, [&] {
            onMain = kit::RunLoop::isMainThread();
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done.load(); }));
        EXPECT_FALSE(onMain.load());
        kit::MediaError error;
        const auto status = asset->statusOfValueForKeyError("tracks", &error);
        EXPECT_EQ(status, c.plays ? Asset::KeyValueStatus::Loaded : Asset::KeyValueStatus::Failed);
        EXPECT_EQ(error.hasFailureReason(), c.failureReason) << error.localizedFailureReason;
        EXPECT_EQ(asset->isPlayable(), c.plays);

        auto item = PlayerItem::playerItemWithAsset(asset);
        auto player = openAndWait(item);
        EXPECT_EQ(item->status(), c.plays ? PlayerItem::Status::ReadyToPlay : PlayerItem::Status::Failed);
        if (!c.plays) {
            ASSERT_TRUE(item->error());
            EXPECT_EQ(item->error()->hasFailureReason(), c.failureReason);
        }
    }
}

TEST_F(PlayerAcceptance, TracksAndDurationOfALoadedAsset) {
    auto asset = Asset::URLAssetWithURL(fileURL(media("v.mp4", "mp4", {1.0})));
    EXPECT_EQ(asset->statusOfValueForKeyError("tracks", nullptr), Asset::KeyValueStatus::Unknown);
    std::atomic<bool> done{false};
    asset->loadValuesAsynchronouslyForKeysCompletionHandler({"tracks", "duration"}, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_EQ(asset->statusOfValueForKeyError("duration", nullptr), Asset::KeyValueStatus::Loaded);
    EXPECT_EQ(asset->statusOfValueForKeyError("playable", nullptr), Asset::KeyValueStatus::Unknown);
    EXPECT_EQ(asset->statusOfValueForKeyError("nonsense", nullptr), Asset::KeyValueStatus::Unknown);
    ASSERT_EQ(asset->tracksWithMediaType(kit::MediaTypeVideo).size(), 1u);
    EXPECT_EQ(asset->tracksWithMediaType(kit::MediaTypeVideo)[0].width, 160);
    EXPECT_EQ(asset->tracksWithMediaType(kit::MediaTypeAudio).size(), 1u);
    EXPECT_NEAR(asset->duration().seconds(), 1.0, 0.1);
    EXPECT_EQ(asset->containerType(), "video/quicktime");
}

class PlayerSeek : public MediaTest {};

TEST_F(PlayerSeek, SeekThenCurrentTime) {
    auto item = PlayerItem::playerItemWithURL(fileURL(media("clip.mp4", "mp4", {4.0})));
    auto player = Player::playerWithPlayerItem(item);

    // A seek asked before the item is ready is made once it is.
    std::optional<bool> early;
    player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::makeWithSeconds(1.0, 1000000000), MediaTime::zero(),
                                                    MediaTime::zero(), [&](bool finished) { early = finished; });
    ASSERT_TRUE(waitFor([&] { return early.has_value(); }));
    EXPECT_TRUE(*early);
    EXPECT_EQ(item->status(), PlayerItem::Status::ReadyToPlay);
    EXPECT_NEAR(player->currentTime().seconds(), 1.0, 0.05);

    // A seek replaced by the next one finishes with false; the last one lands where asked.
    std::vector<std::pair<int, bool>> finished;
    player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::makeWithSeconds(3.0, 1000000000), MediaTime::zero(),
                                                    MediaTime::zero(), [&](bool f) { finished.push_back({1, f}); });
    player->seekToTimeToleranceBeforeToleranceAfter(MediaTime::makeWithSeconds(2.5, 1000000000), MediaTime::zero(),
                                                    MediaTime::zero(), [&](bool f) { finished.push_back({2, f}); });
    EXPECT_NEAR(player->currentTime().seconds(), 2.5, 1e-9) << "the target at once";
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    EXPECT_NEAR(player->currentTime().seconds(), 2.5, 0.05);

    // Playing on from there moves forward from 2.5 s.
    player->play();
    waitFor([] { return false; }, 0.5);
    EXPECT_GT(player->currentTime().seconds(), 2.6);
    EXPECT_LT(player->currentTime().seconds(), 3.5);

    // Seeking back after the end plays again.
    NotificationRecorder ends(std::string(kit::PlayerItemDidPlayToEndTimeNotification), item.get());
    ASSERT_TRUE(waitFor([&] { return !ends.received.empty(); }));
    bool back = false;
    player->seekToTime(MediaTime::zero(), [&](bool f) { back = f; });
    ASSERT_TRUE(waitFor([&] { return back; }));
    EXPECT_LT(player->currentTime().seconds(), 0.1);
}

class PeriodicTimeObserver : public MediaTest {};

TEST_F(PeriodicTimeObserver, NeverRunsFasterThanAsked) {
    auto item = PlayerItem::playerItemWithURL(fileURL(media("clip.mp4", "mp4", {2.0})));
    auto player = openAndWait(item);
    ASSERT_EQ(item->status(), PlayerItem::Status::ReadyToPlay);
    struct Observed {
        double asked;
        std::vector<std::chrono::steady_clock::time_point> runs;
        std::vector<double> times;
        Player::TimeObserver token;
    };
    std::vector<Observed> observed = {{0.25, {}, {}, nullptr}, {0.0001, {}, {}, nullptr}};
    for (auto& o : observed)
        o.token = player->addPeriodicTimeObserverForIntervalQueueUsingBlock(
            MediaTime::makeWithSeconds(o.asked, 1000000000), nullptr, [&o](MediaTime t) {
                EXPECT_TRUE(kit::RunLoop::isMainThread());
                o.runs.push_back(std::chrono::steady_clock::now());
                o.times.push_back(t.seconds());
            });
    NotificationRecorder ends(std::string(kit::PlayerItemDidPlayToEndTimeNotification), item.get());
    const auto started = std::chrono::steady_clock::now();
    player->play();
    ASSERT_TRUE(waitFor([&] { return !ends.received.empty(); }));
    waitFor([] { return false; }, 0.5);  // after the end it runs once more, then sleeps
    // The clip lasts 3 s; a loaded machine may take longer to play it.
    const double played = std::max(3.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    for (auto& o : observed) {
        SCOPED_TRACE(o.asked);
        const double floor = std::max(o.asked, Player::kMinimumObserverInterval);
        ASSERT_GE(o.runs.size(), 4u);
        for (std::size_t i = 1; i < o.runs.size(); ++i)
            EXPECT_GE(std::chrono::duration<double>(o.runs[i] - o.runs[i - 1]).count(), floor - 1e-6) << i;
        EXPECT_LE(o.runs.size(), static_cast<std::size_t>(played / floor) + 4);
        for (std::size_t i = 1; i < o.times.size(); ++i) EXPECT_GE(o.times[i], o.times[i - 1] - 1e-6);
        player->removeTimeObserver(o.token);
    }
    const auto before = observed[0].runs.size();
    player->seekToTime(MediaTime::zero());
    waitFor([] { return false; }, 0.6);
    EXPECT_EQ(observed[0].runs.size(), before) << "a removed observer stays quiet";
}

// HLS from a server on loopback plays to its end; a local presentation opens as well.
TEST_F(PlayerPlayback, HLSFromTheNetwork) {
    qvtest::makeHLS(dir.path(), qvtest::MediaContent{2.0});
    qvtest::HttpFolderServer server(dir.path());
    ASSERT_NE(server.port(), 0) << server.banner();
    auto url = kit::URL::parse(server.url("index.m3u8"));
    ASSERT_TRUE(url);
    auto item = PlayerItem::playerItemWithURL(*url);
    NotificationRecorder ends(std::string(kit::PlayerItemDidPlayToEndTimeNotification), item.get());
    auto player = openAndWait(item);
    ASSERT_EQ(item->status(), PlayerItem::Status::ReadyToPlay)
        << (item->error() ? item->error()->domain + " " + std::to_string(item->error()->code) : "");
    EXPECT_EQ(item->asset()->containerType(), "application/x-hls");
    player->play();
    ASSERT_TRUE(waitFor([&] { return !ends.received.empty(); }));

    auto local = PlayerItem::playerItemWithURL(fileURL(dir / "index.m3u8"));
    auto localPlayer = openAndWait(local);
    EXPECT_EQ(local->status(), PlayerItem::Status::ReadyToPlay);
}
