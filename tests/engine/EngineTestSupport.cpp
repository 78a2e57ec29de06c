#include "tests/engine/EngineTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Engine.h"
#include "kit/foundation/RunLoop.h"

namespace enginetest {

void writeSrt(const std::string& path, const std::string& text, const std::string& color, double seconds) {
    std::string body = color.empty() ? text : "<font color=\"" + color + "\">" + text + "</font>";
    int ms = static_cast<int>(seconds * 1000);
    char end[32];
    std::snprintf(end, sizeof end, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    // The cue starts after a second: a preference sent after play is applied a main-loop turn
    // after the stream is announced, and blocks the demultiplexer read before that (it reads
    // ahead by the caching delay) are not shown.
    qvtest::writeFile(path, "1\n00:00:01,000 --> " + std::string(end) + "\n" + body + "\n\n");
}

void makeMovie(const std::string& path, const MovieContent& spec) {
    std::string folder = path.substr(0, path.rfind('/'));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", spec.seconds);
    std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=320x240:r=25:d=" + std::string(seconds);
    for (int tone : spec.tones)
        cmd += " -f lavfi -i sine=f=" + std::to_string(tone) + ":d=" + seconds;
    for (std::size_t i = 0; i < spec.subtitles.size(); ++i) {
        std::string srt = folder + "/.track" + std::to_string(i) + ".srt";
        writeSrt(srt, spec.subtitles[i].text, spec.subtitles[i].color, spec.seconds - 0.1);
        cmd += " -i '" + srt + "'";
    }
    std::size_t input = 0;
    cmd += " -map " + std::to_string(input++) + ":v";
    for (std::size_t i = 0; i < spec.tones.size(); ++i) cmd += " -map " + std::to_string(input++) + ":a";
    for (std::size_t i = 0; i < spec.subtitles.size(); ++i) cmd += " -map " + std::to_string(input++) + ":s";
    cmd += " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -c:s srt";
    for (std::size_t i = 0; i < spec.subtitles.size(); ++i)
        cmd += " -disposition:s:" + std::to_string(i) + (int(i) == spec.defaultSubtitle ? " default" : " 0");
    cmd += " -default_mode passthrough '" + path + "' 2>&1";
    std::string out;
    ASSERT_EQ(qvtest::run(cmd, &out), 0) << "ffmpeg (package ffmpeg) failed: " << out;
}

int countPixels(const kit::VideoFrame& frame, int r, int g, int b, int tolerance) {
    int n = 0;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.pixels.data() + std::size_t(y) * frame.stride;
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = row + x * 4;  // B, G, R, A
            if (std::abs(p[2] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[0] - b) <= tolerance)
                ++n;
        }
    }
    return n;
}

bool runUntil(const std::function<bool()>& done, double seconds) {
    return kit::RunLoop::main().runUntil(done, seconds);
}

void EngineTest::SetUp() {
    home = std::make_unique<qvtest::TestHome>();
    engine::Engine::setAudioOutput("adummy");
}

}  // namespace enginetest

namespace enginetest {

ToneProbe::ToneProbe(libvlc_media_player_t* player) {
    libvlc_audio_set_callbacks(player, play, nullptr, nullptr, nullptr, nullptr, this);
    libvlc_audio_set_format(player, "S16N", 44100, 2);
}

void ToneProbe::play(void* data, const void* samples, unsigned count, int64_t) {
    auto* self = static_cast<ToneProbe*>(data);
    const auto* s = static_cast<const std::int16_t*>(samples);
    std::lock_guard lock(self->m);
    for (unsigned i = 0; i < count; ++i) {
        int v = s[i * 2];
        int sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
        if (sign != 0) {
            if (self->lastSign != 0 && sign != self->lastSign) ++self->crossings;
            self->lastSign = sign;
        }
    }
    self->frames += count;
}

double ToneProbe::frequency() const {
    std::lock_guard lock(m);
    if (frames < 4410) return 0;
    return crossings / 2.0 / (frames / 44100.0);
}

void ToneProbe::reset() {
    std::lock_guard lock(m);
    frames = crossings = 0;
    lastSign = 0;
}

}  // namespace enginetest

namespace enginetest {

TestPlayer::TestPlayer(const std::vector<std::string>& options) : player(options) {
    player.setDelegate(&delegate);
    player.setDrawable(sink);
}

void TestPlayer::start(std::shared_ptr<engine::Media> media) {
    player.setMedia(std::move(media));
    player.play();
}

int rankOf(const std::vector<int>& identifiers, int id) {
    for (std::size_t i = 1; i < identifiers.size(); ++i)
        if (identifiers[i] == id) return static_cast<int>(i);
    return 0;
}

}  // namespace enginetest
