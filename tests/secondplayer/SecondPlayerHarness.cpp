#include "tests/secondplayer/SecondPlayerHarness.h"

#include <filesystem>
#include <map>

#include "engine/Engine.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/Player.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace secondtest {

SecondPlayerTest::SecondPlayerTest() {
    kit::Player::setAudioSinkFactory("fakesink");
    engine::Engine::setAudioOutput("adummy");
    docs = kit::Paths::documents();
    fs::create_directories(docs);
    root = std::make_shared<kit::ViewController>();
    nav = env.show(root);
}

SecondPlayerTest::~SecondPlayerTest() {
    if (nav->viewControllers().size() > 1) {
        nav->popToRootViewControllerAnimated(false);
        env.driver().settle();
    }
    second.reset();
    kit::RunLoop::main().runFor(0.05);
}

MainViewController& SecondPlayerTest::open(const std::string& path,
                                           const std::function<void(MainViewController&)>& handOver) {
    // The HUD stays up unless the test set "HUDDisappearTime": a slow machine must not hide the
    // controls a test taps.
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey("HUDDisappearTime")) defaults.setObject("HUDDisappearTime", kit::Value("Never"));
    second = std::make_shared<MainViewController>();
    second->setFilePath(path);
    if (handOver) handOver(*second);
    nav->setNavigationBarHidden(true, false);
    nav->pushViewController(second, true);
    env.driver().settle();
    return *second;
}

bool SecondPlayerTest::waitFor(const std::function<bool()>& done, double seconds) {
    return env.driver().runUntil(done, seconds);
}

std::string SecondPlayerTest::playingPath() const {
    const auto& url = second->myPlayerViewController->URL();
    return url ? url->pathDecoded() : std::string();
}

bool SecondPlayerTest::waitUntilPlaying(const std::string& path, double seconds) {
    return waitFor([&] { return playingPath() == path && second->isPlaying && second->myPlayerViewController->player &&
                                second->myPlayerViewController->player->rate() > 0; },
                   seconds);
}

double SecondPlayerTest::position() const {
    auto player = second->myPlayerViewController->player;
    return player ? player->currentTime().seconds() : 0;
}

void SecondPlayerTest::seekTo(double seconds) {
    auto player = second->myPlayerViewController->player;
    bool done = false;
    player->seekToTimeToleranceBeforeToleranceAfter(kit::MediaTime::makeWithSeconds(seconds, 1000), kit::MediaTime::zero(),
                                                    kit::MediaTime::zero(), [&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 10)) << "seek to " << seconds;
    kit::RunLoop::main().runFor(0.3);  // the tick after the jump (at most 0.1 s later)
}

void SecondPlayerTest::makeClips(const std::vector<std::string>& paths, double seconds) {
    std::map<std::string, std::string> made;  // container -> first file made
    for (const auto& path : paths) {
        fs::create_directories(fs::path(path).parent_path());
        std::string ext = fs::path(path).extension().string().substr(1);
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string container = ext == "mov" || ext == "m4v" ? "mp4" : ext == "avi" ? "mkv" : ext;
        if (auto it = made.find(container); it != made.end()) {
            fs::copy_file(it->second, path, fs::copy_options::overwrite_existing);
            continue;
        }
        qvtest::MediaContent spec;
        spec.seconds = seconds;
        spec.video = container != "m4a" && container != "mp3" && container != "aac";
        qvtest::makeMedia(path, container, spec);
        made[container] = path;
    }
}

void SecondPlayerTest::put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    qvtest::writeFile(path, bytes);
}

}  // namespace secondtest
