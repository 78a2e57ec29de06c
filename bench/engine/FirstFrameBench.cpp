// Time from opening an item to its first picture, for a local file and for the same file over
// HTTP from loopback: the engine's player side by side with a minimal libvlc program (one
// instance, one player, the video callbacks). Prints the ratios after the runs.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>
#include <vlc/vlc.h>

#include "engine/Engine.h"
#include "engine/Media.h"
#include "engine/MediaPlayer.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/VideoFrameSink.h"
#include "tests/support/HttpFolderServer.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Signals the first picture after arm().
class FirstFrame {
public:
    void arm() {
        std::lock_guard lock(m);
        seen = false;
    }
    void signal() {
        std::lock_guard lock(m);
        if (!seen) {
            seen = true;
            at = Clock::now();
            cv.notify_all();
        }
    }
    // The moment of the first picture, or nothing after ten seconds.
    std::optional<Clock::time_point> wait() {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen; })) return std::nullopt;
        return at;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool seen = false;
    Clock::time_point at;
};

struct Fixture {
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::HttpFolderServer> http;
    std::string path;
    std::string url;
    bool ok = false;

    Fixture() {
        path = dir / "movie.mp4";
        std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=1280x720:r=25:d=5 -f lavfi "
                          "-i sine=f=440:d=5 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "
                          "-movflags +faststart '" + path + "'";
        if (std::system(cmd.c_str()) != 0) return;
        http = std::make_unique<qvtest::HttpFolderServer>(dir.path());
        url = http->url("movie.mp4");
        ok = http->port() > 0;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

std::map<std::string, double> meanSeconds;  // by benchmark name

// Waits for the first picture and counts the time since `start` as the iteration's.
bool timeFirstFrame(benchmark::State& state, FirstFrame& first, Clock::time_point start, double& total) {
    auto at = first.wait();
    if (!at) {
        state.SkipWithError("no picture within ten seconds");
        return false;
    }
    double s = std::chrono::duration<double>(*at - start).count();
    state.SetIterationTime(s);
    total += s;
    return true;
}

// ---- The engine's player -------------------------------------------------------------------

class SignallingSink : public kit::VideoFrameSink {
public:
    explicit SignallingSink(FirstFrame& f) : first(f) {}
    void presentFrame(std::shared_ptr<const kit::VideoFrame>) override { first.signal(); }

private:
    FirstFrame& first;
};

void engineFirstFrame(benchmark::State& state, bool overHttp, const char* key) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("cannot make the movie (ffmpeg) or serve it (python3)");
        return;
    }
    FirstFrame first;
    engine::MediaPlayer player;
    auto sink = std::make_shared<SignallingSink>(first);
    player.setDrawable(sink);
    double total = 0;
    for (auto _ : state) {
        first.arm();
        auto start = Clock::now();
        player.setMedia(overHttp ? engine::Media::mediaWithURL(f.url) : engine::Media::mediaWithPath(f.path));
        player.play();
        if (!timeFirstFrame(state, first, start, total)) break;
        player.stop();
        kit::RunLoop::main().runPending();  // the events of the item
    }
    if (state.iterations()) meanSeconds[key] = total / double(state.iterations());
}

// ---- The minimal libvlc program -----------------------------------------------------------

struct Minimal {
    FirstFrame first;
    std::vector<std::uint8_t> buffer;
    static unsigned format(void** opaque, char* chroma, unsigned* w, unsigned* h, unsigned* pitches, unsigned* lines) {
        auto* self = static_cast<Minimal*>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        pitches[0] = *w * 4;
        lines[0] = *h;
        self->buffer.resize(std::size_t(*w) * 4 * *h);
        return 1;
    }
    static void* lock(void* opaque, void** planes) {
        planes[0] = static_cast<Minimal*>(opaque)->buffer.data();
        return nullptr;
    }
    static void display(void* opaque, void*) { static_cast<Minimal*>(opaque)->first.signal(); }
};

void libvlcFirstFrame(benchmark::State& state, bool overHttp, const char* key) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("cannot make the movie (ffmpeg) or serve it (python3)");
        return;
    }
    const char* args[] = {"--aout=adummy", "--no-video-title-show", "--avcodec-hw=none", "--quiet"};
    engine::InstanceHandle instance(libvlc_new(4, args));
    engine::PlayerHandle player(libvlc_media_player_new(instance.get()));
    Minimal minimal;
    libvlc_video_set_callbacks(player.get(), Minimal::lock, nullptr, Minimal::display, &minimal);
    libvlc_video_set_format_callbacks(player.get(), Minimal::format, nullptr);
    double total = 0;
    for (auto _ : state) {
        minimal.first.arm();
        auto start = Clock::now();
        engine::MediaHandle media(overHttp ? libvlc_media_new_location(instance.get(), f.url.c_str())
                                           : libvlc_media_new_path(instance.get(), f.path.c_str()));
        libvlc_media_player_set_media(player.get(), media.get());
        libvlc_media_player_play(player.get());
        if (!timeFirstFrame(state, minimal.first, start, total)) break;
        libvlc_media_player_stop(player.get());
    }
    if (state.iterations()) meanSeconds[key] = total / double(state.iterations());
}

void BM_EngineLocal(benchmark::State& s) { engineFirstFrame(s, false, "engine local"); }
void BM_EngineHttp(benchmark::State& s) { engineFirstFrame(s, true, "engine http"); }
void BM_LibvlcLocal(benchmark::State& s) { libvlcFirstFrame(s, false, "libvlc local"); }
void BM_LibvlcHttp(benchmark::State& s) { libvlcFirstFrame(s, true, "libvlc http"); }

BENCHMARK(BM_LibvlcLocal)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineLocal)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvlcHttp)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineHttp)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void printRatio(const char* what, const std::string& a, const std::string& b) {
    auto ia = meanSeconds.find(a), ib = meanSeconds.find(b);
    if (ia == meanSeconds.end() || ib == meanSeconds.end() || ib->second <= 0) return;
    std::printf("%-36s %6.1f ms / %6.1f ms = %.2f\n", what, ia->second * 1000, ib->second * 1000, ia->second / ib->second);
}

}  // namespace

int main(int argc, char** argv) {
    kit::RunLoop::main();
    engine::Engine::setAudioOutput("adummy");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nopen to first picture (mean)\n");
    printRatio("engine / libvlc, local file", "engine local", "libvlc local");
    printRatio("engine / libvlc, HTTP from loopback", "engine http", "libvlc http");
    printRatio("engine, HTTP / local", "engine http", "engine local");
    printRatio("libvlc, HTTP / local", "libvlc http", "libvlc local");
    return 0;
}
