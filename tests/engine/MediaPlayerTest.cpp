#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/EngineLog.h"
#include "engine/MediaPlayer.h"
#include "tests/engine/EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::Media;
using engine::MediaPlayer;
using engine::MediaPlayerState;

// The subtitle colours of the default test movie, by subtitle stream.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kSubtitleColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Pixels of each subtitle stream's colour in the newest frame.
std::vector<int> subtitlePixels(const FrameCollector& sink) {
    auto f = sink.newest();
    std::vector<int> out;
    for (const auto& c : kSubtitleColours) out.push_back(f ? countPixels(*f, c.r, c.g, c.b) : 0);
    return out;
}

// Runs until a subtitle has been drawn for a while (the renderer needs the first frames).
void playForAWhile(const FrameCollector& sink, int frames = 40) {
    runUntil([&] { return sink.count() >= frames; }, 30);
}

class MediaPlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        movie = dir / "Movie.Name.mkv";
        makeMovie(movie);
    }
    std::string movie;
};

}  // namespace

TEST_F(MediaPlayerTest, FramesArriveWithNoDisplay) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    TestPlayer t;
    auto& player = t.player;
    auto& sink = t.sink;
    auto& delegate = t.delegate;
    t.start(Media::mediaWithPath(movie));
    ASSERT_TRUE(runUntil([&] { return sink->count() >= 10 && delegate.timeChanges > 0; }, 30));
    auto frame = sink->newest();
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    EXPECT_EQ(frame->stride, 320 * 4);
    EXPECT_EQ(frame->pixels.size(), std::size_t(320 * 4 * 240));
    EXPECT_EQ(frame->pixels[3], 0xFF);  // opaque
    ASSERT_FALSE(delegate.states.empty());
    EXPECT_EQ(delegate.states.front(), MediaPlayerState::Opening);
    EXPECT_EQ(player.state(), MediaPlayerState::Playing);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_NEAR(player.length(), 3000, 200);

    // Without a drawable the frames stop reaching the view; playback goes on.
    player.setDrawable(nullptr);
    int before = sink->count();
    runUntil([&] { return false; }, 0.3);
    EXPECT_EQ(sink->count(), before);
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(MediaPlayerTest, EndOfItemAndPlayingAgain) {
    TestPlayer t;
    auto& player = t.player;
    auto& delegate = t.delegate;
    t.start(Media::mediaWithPath(movie));
    ASSERT_TRUE(runUntil([&] { return player.state() == MediaPlayerState::Ended; }, 30));
    // The screen takes these texts as the end of the item.
    EXPECT_THAT(player.remainingTime().stringValue(), ::testing::AnyOf("00:00", "-00:01", "-00:02"));
    // An ended item starts again from its beginning.
    delegate.states.clear();
    player.play();
    ASSERT_TRUE(runUntil([&] { return player.state() == MediaPlayerState::Playing; }, 30));
    EXPECT_LT(player.time().value.value_or(0), 2000);
    player.stop();
    EXPECT_TRUE(runUntil([&] { return player.state() == MediaPlayerState::Stopped; }, 30));
}

TEST_F(MediaPlayerTest, TransportAndPictureControls) {
    TestPlayer t;
    auto& player = t.player;
    auto& sink = t.sink;
    t.start(Media::mediaWithPath(movie));
    ASSERT_TRUE(runUntil([&] { return player.isPlaying() && sink->count() > 5; }, 30));

    player.pause();
    ASSERT_TRUE(runUntil([&] { return player.state() == MediaPlayerState::Paused; }, 30));
    player.setTime(2000);
    runUntil([&] { return player.time().value.value_or(0) >= 1900; }, 30);
    EXPECT_NEAR(double(player.time().value.value_or(0)), 2000, 150);
    EXPECT_NEAR(player.position(), 2.0 / 3.0, 0.07);
    player.setPosition(0.25f);
    runUntil([&] { return player.position() < 0.4f; }, 30);
    EXPECT_NEAR(player.position(), 0.25, 0.07);

    player.setRate(1.5f);
    EXPECT_FLOAT_EQ(player.rate(), 1.5f);
    player.setAudioDelay(300);
    EXPECT_EQ(player.audioDelay(), 300);
    player.setSubtitleDelay(-1200);
    EXPECT_EQ(player.subtitleDelay(), -1200);
    player.setAudioVolume(150);
    player.setVideoAspectRatio("16:9");
    EXPECT_EQ(player.videoAspectRatio(), "16:9");
    player.setVideoCropGeometry("4:3");
    EXPECT_EQ(player.videoCropGeometry(), "4:3");
    player.setVideoCropGeometry("");
    EXPECT_EQ(player.videoCropGeometry(), "");
    player.setDeinterlaceFilter("linear");

    std::string snapshot = dir / "snapshot.png";
    EXPECT_TRUE(player.saveVideoSnapshotAt(snapshot, 0, 0));
    runUntil([&] { return std::filesystem::exists(snapshot); }, 30);
    EXPECT_EQ(qvtest::readFile(snapshot).substr(1, 3), "PNG");

    player.play();
    EXPECT_TRUE(runUntil([&] { return player.state() == MediaPlayerState::Playing; }, 30));
    player.jumpForward(60);  // past the end
    EXPECT_TRUE(runUntil([&] { return player.state() == MediaPlayerState::Ended; }, 30));
}

TEST_F(MediaPlayerTest, TitlesAndChapters) {
    std::string chaptered = dir / "chapters.mkv";
    std::string meta = dir / "chapters.txt";
    qvtest::writeFile(meta, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Opening\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Finale\n");
    ASSERT_EQ(qvtest::run("ffmpeg -nostdin -v error -y -i '" + movie + "' -i '" + meta +
                          "' -map 0 -map_metadata 1 -map_chapters 1 -c copy '" + chaptered + "'"),
              0);
    TestPlayer t;
    auto& player = t.player;
    auto& sink = t.sink;
    t.start(Media::mediaWithPath(chaptered));
    ASSERT_TRUE(runUntil([&] { return player.isPlaying() && sink->count() > 2; }, 30));
    auto titles = player.titles();
    ASSERT_EQ(titles.size(), 1u);
    auto chapters = player.chaptersForTitleIndex(0);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_NE(chapters[0].name.find("Opening"), std::string::npos);
    EXPECT_NE(chapters[1].name.find("Finale"), std::string::npos);
    EXPECT_EQ(player.currentChapterIndex(), 0);
    player.setCurrentChapterIndex(1);
    EXPECT_TRUE(runUntil([&] { return player.time().value.value_or(0) >= 1400; }, 30));
    EXPECT_EQ(player.currentChapterIndex(), 1);
}

TEST(EngineTime, Texts) {
    struct Case {
        std::optional<std::int64_t> ms;
        const char* text;
    };
    for (const auto& c : {Case{0, "00:00"}, Case{-400, "00:00"}, Case{-1500, "-00:01"}, Case{65000, "01:05"},
                          Case{3723000, "1:02:03"}, Case{-3723000, "-1:02:03"}, Case{std::nullopt, "--:--"}}) {
        EXPECT_EQ(engine::Time{c.ms}.stringValue(), c.text);
    }
}

// ---- Preferred streams -----------------------------------------------------------------------

TEST_F(MediaPlayerTest, PreferredAudioAndSubtitleStreamsArePlayed) {
    struct Case {
        std::uint64_t audioIndex;  // 0: none sent
        int subIndex;              // -1: none sent
        double tone;               // Hz heard
        int subtitle;              // subtitle stream shown (0-based), -1 none
    };
    for (const auto& c : {Case{2, 2, 880, 1}, Case{1, 3, 440, 2}, Case{3, 1, 440, 0}, Case{0, -1, 440, -1}}) {
        SCOPED_TRACE("audio " + std::to_string(c.audioIndex) + " subtitle " + std::to_string(c.subIndex));
        TestPlayer t({"--quartztext-fontsize=6"});
        auto& player = t.player;
        auto& sink = t.sink;
        ToneProbe tone(player.handle());
        t.start(Media::mediaWithPath(movie));
        if (c.subIndex >= 0) player.setVideoSubIndex(static_cast<std::uint64_t>(c.subIndex));
        if (c.audioIndex > 0) player.setAudioTrackIndex(c.audioIndex);
        playForAWhile(*sink);
        // The tone of the last tenth of a second or more, once it is the expected one (the
        // switch may follow the first sound); a wrong tone shows after the time-out.
        double heard = 0;
        runUntil([&] {
            heard = tone.frequency();
            if (heard == 0) return false;
            tone.reset();
            return std::abs(heard - c.tone) < 30;
        }, 10);
        EXPECT_NEAR(heard, c.tone, 30);
        if (c.subtitle >= 0) runUntil([&] { return subtitlePixels(*sink)[c.subtitle] > 200; }, 30);

        auto subIds = player.videoSubTitlesIndexes();
        ASSERT_EQ(subIds.size(), 4u);  // "Disable" and the three streams
        EXPECT_EQ(rankOf(subIds, player.currentVideoSubTitleIndex()), c.subtitle + 1);
        auto pixels = subtitlePixels(*sink);
        for (int s = 0; s < 3; ++s) {
            if (s == c.subtitle) {
                EXPECT_GT(pixels[s], 200) << "stream " << s;
            } else {
                EXPECT_LT(pixels[s], 20) << "stream " << s;
            }
        }
    }
}

TEST_F(MediaPlayerTest, SubtitlesOffStaysOffWithADefaultStream) {
    std::string marked = dir / "marked.mkv";
    MovieContent spec;
    spec.defaultSubtitle = 1;
    makeMovie(marked, spec);
    for (int off : {0, 1}) {
        SCOPED_TRACE(off ? "subtitles off" : "engine's choice");
        TestPlayer t({"--quartztext-fontsize=6"});
        auto& player = t.player;
        auto& sink = t.sink;
        t.start(Media::mediaWithPath(marked));
        if (off) player.setVideoSubIndex(0);
        playForAWhile(*sink, 45);
        auto ids = player.videoSubTitlesIndexes();
        ASSERT_EQ(ids.size(), 4u);
        auto pixels = subtitlePixels(*sink);
        if (off) {
            EXPECT_EQ(player.currentVideoSubTitleIndex(), -1);
            EXPECT_EQ(pixels, (std::vector<int>{0, 0, 0}));
        } else {
            EXPECT_EQ(rankOf(ids, player.currentVideoSubTitleIndex()), 2);  // the default-marked one
            EXPECT_GT(pixels[1], 200);
        }
    }
}

TEST_F(MediaPlayerTest, AddedOperationsNeedAnInput) {
    MediaPlayer player({"--quartztext-fontsize=6"});
    auto sink = std::make_shared<FrameCollector>();
    player.setDrawable(sink);
    player.setMedia(Media::mediaWithPath(movie));

    libvlc_clearerr();
    EXPECT_EQ(player.PassDeviceRootPath(dir.path()), -1);
    EXPECT_EQ(MediaPlayer::lastError(), "No active input");
    // Before playback the preference is dropped: the item plays its first subtitle stream...
    player.setVideoSubIndex(3);
    player.setAudioTrackIndex(2);
    player.setRetinaDisplay(1);  // ...while the retina flag lives on the player itself
    player.play();
    EXPECT_EQ(player.PassDeviceRootPath(dir.path()), 0);
    playForAWhile(*sink);
    auto ids = player.videoSubTitlesIndexes();
    EXPECT_NE(rankOf(ids, player.currentVideoSubTitleIndex()), 3);
    EXPECT_EQ(rankOf(player.audioTrackIndexes(), player.currentAudioTrackIndex()), 1);

    player.stop();
    libvlc_clearerr();
    EXPECT_EQ(player.PassDeviceRootPath(dir.path()), -1);
    EXPECT_EQ(MediaPlayer::lastError(), "No active input");
}

// ---- Text renderer: outline colour --------------------------------------------------------------

TEST_F(MediaPlayerTest, OutlineColourIsVisibleInTheFrames) {
    std::string white = dir / "white.mkv";
    MovieContent spec;
    spec.subtitles = {{"OUTLINED", ""}};
    spec.defaultSubtitle = 0;
    makeMovie(white, spec);
    struct Case {
        int index;
        Rgb stroke;
        bool visible;
    };
    for (const auto& c : {Case{6, {128, 0, 128}, true}, Case{3, {255, 0, 0}, true}, Case{0, {128, 0, 128}, false}}) {
        SCOPED_TRACE("outline " + std::to_string(c.index));
        TestPlayer t({"--quartztext-fontsize=6"});
        auto& player = t.player;
        auto& sink = t.sink;
        t.start(Media::mediaWithPath(white));
        player.setOutlineColor(c.index);
        playForAWhile(*sink, 45);
        auto f = sink->newest();
        ASSERT_TRUE(f);
        EXPECT_GT(countPixels(*f, 255, 255, 255, 30), 200) << "no subtitle text";
        int stroke = countPixels(*f, c.stroke.r, c.stroke.g, c.stroke.b, 50);
        if (c.visible) {
            EXPECT_GT(stroke, 100);
        } else {
            EXPECT_EQ(stroke, 0);
        }
    }
}

// ---- Video output scale ----------------------------------------------------------------------

TEST_F(MediaPlayerTest, RetinaDisplayChoosesTheFrameBufferScale) {
    engine::VideoOutput::setScreenScale(2.0);
    for (int flag : {1, 0}) {
        MediaPlayer player;
        player.setRetinaDisplay(flag);
        auto sink = std::make_shared<FrameCollector>();
        player.setDrawable(sink);
        player.setMedia(Media::mediaWithPath(movie));
        player.play();
        ASSERT_TRUE(runUntil([&] { return sink->count() > 2; }, 30));
        EXPECT_EQ(sink->newest()->width, flag == 1 ? 320 : 160);
        EXPECT_EQ(sink->newest()->height, flag == 1 ? 240 : 120);
    }
    engine::VideoOutput::setScreenScale(1.0);
}

}  // namespace enginetest

namespace enginetest {

// With no sound device the item's picture plays on: the audio output is tried once per item
// (not at every block of sound), and the player says once that there is no sound output.
TEST_F(MediaPlayerTest, WithoutASoundOutputThePicturePlaysAndTheFailureIsSaidOnce) {
    std::mutex m;
    std::vector<std::string> lines;
    engine::EngineLog::setHandler([&](engine::LogLevel, const std::string& line) {
        std::lock_guard lock(m);
        lines.push_back(line);
    });
    auto count = [&](const std::string& part) {
        std::lock_guard lock(m);
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // Long enough that the engine does not decode all of its sound ahead in the first seconds.
    MovieContent spec;
    spec.tones = {440};
    spec.subtitles.clear();
    spec.seconds = 6;
    auto longer = dir / "longer.mkv";
    makeMovie(longer, spec);
    {
        // An audio output that cannot open its device, whatever the machine has.
        TestPlayer t({"--aout=alsa", "--alsa-audio-device=qv-no-such-device"});
        for (int item = 0; item < 2; ++item) {
            SCOPED_TRACE(item);
            int before = t.sink->count();
            t.start(Media::mediaWithPath(longer));
            // The picture plays on, at 25 frames a second, to the end; after its first two seconds
            // the audio output is not tried again.
            EXPECT_TRUE(runUntil([&] { return t.sink->count() - before >= 50; }, 30));
            int failures = t.player.audioOutputFailures();
            EXPECT_GE(failures, item + 1);
            ASSERT_TRUE(runUntil([&] { return t.player.state() == MediaPlayerState::Ended; }, 30));
            EXPECT_EQ(t.player.audioOutputFailures(), failures);
            EXPECT_EQ(count("failed to create audio output"), 1);
        }
    }
    engine::EngineLog::setHandler(nullptr);
    EXPECT_EQ(count("No sound output can be opened"), 1);
    EXPECT_EQ(count("module not functional"), 1);
}

}  // namespace enginetest
