#include "tests/player/PlayerHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Engine.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "tests/support/MediaFiles.h"

namespace playertest {

PlayerHarness::PlayerHarness(std::string_view device, bool fakeClock) : env(device, fakeClock), realClock(!fakeClock) {
    engine::Engine::setAudioOutput("adummy");
    docs = kit::Paths::documents();
    root = std::make_shared<kit::ViewController>();
    nav = env.show(root);
}

PlayerHarness::~PlayerHarness() {
    if (screen && !dismissed()) {
        nav->popViewControllerAnimated(false);
        env.driver().settle();
    }
    screen.reset();
    kit::RunLoop::main().runPending();
}

QuorivistaMovieViewController& PlayerHarness::open(const std::function<void(QuorivistaMovieViewController&)>& handOver) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (realClock && !defaults.hasKey("HUDDisappearTime")) defaults.setObject("HUDDisappearTime", kit::Value("Never"));
    screen = std::make_shared<QuorivistaMovieViewController>();
    handOver(*screen);
    nav->pushViewController(screen, true);
    env.driver().settle();
    return *screen;
}

std::string PlayerHarness::playingURL() const {
    auto media = screen && screen->_mediaPlayer ? screen->_mediaPlayer->media() : nullptr;
    return media ? media->url() : std::string();
}

std::vector<std::string> PlayerHarness::itemsUntil(std::size_t count, double seconds) {
    std::vector<std::string> seen;
    const engine::Media* last = nullptr;
    env.driver().runUntil(
        [&] {
            auto media = screen->_mediaPlayer->media();
            if (media && media.get() != last) {
                last = media.get();
                seen.push_back(media->url());
            }
            return seen.size() >= count || dismissed();
        },
        seconds);
    return seen;
}

bool PlayerHarness::waitUntilPlaying(double seconds) {
    return env.driver().runUntil([&] { return screen->_mediaPlayer->state() == engine::MediaPlayerState::Playing; },
                                 seconds);
}

bool PlayerHarness::dismissed() const { return nav->topViewController() != screen; }

bool PlayerHarness::waitUntilDismissed(double seconds) {
    return env.driver().runUntil([&] { return dismissed(); }, seconds);
}

void makeClips(const std::string& folder, const std::vector<std::string>& names, double seconds) {
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/" + names.front();
    qvtest::MediaContent spec;
    spec.seconds = seconds;
    qvtest::makeMedia(first, "mkv", spec);
    for (std::size_t i = 1; i < names.size(); ++i) {
        std::filesystem::create_directories(std::filesystem::path(folder + "/" + names[i]).parent_path());
        std::filesystem::copy_file(first, folder + "/" + names[i], std::filesystem::copy_options::overwrite_existing);
    }
}

std::string fileURL(const std::string& path) { return kit::URL::fileURL(path).absoluteString(); }

}  // namespace playertest
