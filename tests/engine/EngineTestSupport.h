#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/MediaPlayer.h"
#include "tests/support/FrameCollector.h"
#include "tests/support/HttpFolderServer.h"
#include "tests/support/TempDir.h"

namespace enginetest {

// One subtitle track of a test movie: its text and the colour its font tag gives it.
struct SubtitleTrack {
    std::string text;
    std::string color;  // "#rrggbb"
};

// What a test movie holds: three seconds of black 320x240 video, one audio stream per tone
// (Hz), one subtitle stream per entry (shown for the whole movie), and which subtitle stream
// (0-based) is marked default, -1 for none.
struct MovieContent {
    std::vector<int> tones{440, 880};
    std::vector<SubtitleTrack> subtitles{{"RED ONE", "#ff0000"}, {"GREEN TWO", "#00ff00"}, {"BLUE THREE", "#0000ff"}};
    int defaultSubtitle = -1;
    double seconds = 3;
};

// Writes a Matroska movie with ffmpeg; fails the test when ffmpeg cannot.
void makeMovie(const std::string& path, const MovieContent& spec = {});
// Writes an SRT file with one cue from one second to `seconds`.
void writeSrt(const std::string& path, const std::string& text, const std::string& color = "", double seconds = 10);

using FrameCollector = qvtest::FrameCollector;

// Pixels of the frame within `tolerance` of the colour in every channel.
int countPixels(const kit::VideoFrame& frame, int r, int g, int b, int tolerance = 60);

// Records the delegate's calls.
struct RecordingDelegate : engine::MediaPlayerDelegate {
    std::vector<engine::MediaPlayerState> states;
    int timeChanges = 0;
    void mediaPlayerStateChanged(engine::MediaPlayer& p) override { states.push_back(p.state()); }
    void mediaPlayerTimeChanged(engine::MediaPlayer&) override { ++timeChanges; }
};

// Runs the main loop until done() or the time-out (seconds).
bool runUntil(const std::function<bool()>& done, double seconds = 10);

// Each engine test: a temporary home, the main loop, audio to a dummy output.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    std::unique_ptr<qvtest::TestHome> home;
    qvtest::TempDir dir;
};

}  // namespace enginetest

namespace enginetest {

// Takes a player's sound through libvlc's audio callbacks instead of an output, and measures
// the tone: zero crossings of the left channel per second, halved.
class ToneProbe {
public:
    explicit ToneProbe(libvlc_media_player_t* player);
    double frequency() const;  // 0 before a tenth of a second of sound has come
    void reset();

private:
    static void play(void* data, const void* samples, unsigned count, int64_t pts);
    mutable std::mutex m;
    std::uint64_t frames = 0;
    std::uint64_t crossings = 0;
    int lastSign = 0;
};

}  // namespace enginetest

namespace enginetest {

// A player whose drawable collects the frames, with its delegate recorded.
struct TestPlayer {
    explicit TestPlayer(const std::vector<std::string>& options = {});
    // Gives the player the media and starts it.
    void start(std::shared_ptr<engine::Media> media);
    engine::MediaPlayer player;
    std::shared_ptr<FrameCollector> sink = std::make_shared<FrameCollector>();
    RecordingDelegate delegate;
};

// The rank (1-based) of a stream identifier among the engine's tracks, 0 for "Disable" or none.
int rankOf(const std::vector<int>& identifiers, int id);

}  // namespace enginetest
