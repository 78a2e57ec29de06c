#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/servers/StreamRelay.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "engine/MediaPlayer.h"
#include "engine/VideoOutput.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/gtk/Presenter.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/foundation/Timer.h"
#include "kit/testing/DriveScript.h"
#include "kit/testing/Driver.h"
#include "kit/testing/ScreenDump.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: quorivista [--home DIR] [--interface NAME] [--device phone|tablet[:WxH]] [--headless]\n"
                 "                  [--dump-screen-after SECONDS] [--screenshot FILE.png] [--drive FILE] [--relay-port PORT]\n"
                 "                  [URL|FILE...]\n");
}

struct Options {
    std::string home;
    std::optional<std::string> interface;
    std::string device = "tablet";
    bool headless = false;
    double dumpScreenAfter = -1;  // seconds; below 0: never
    // The window.
    std::string screenshot;          // a PNG of the window once it has settled, then the end
    std::string drive;               // a script of driver steps, run once the window has settled
    std::vector<std::string> open;   // URLs and files for the application delegate
    std::optional<std::uint16_t> relayPort;  // the stream relay's first port instead of 12346
};

// Returns the exit status for a bad or help argument.
std::optional<int> parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (a == "--home" || a == "--interface" || a == "--device" || a == "--dump-screen-after" ||
            a == "--screenshot" || a == "--drive" || a == "--relay-port") {
            v = value();
            if (!v) {
                std::fprintf(stderr, "quorivista: %s needs a value\n", a.c_str());
                usage();
                return 2;
            }
        }
        if (a == "--home") {
            o.home = *v;
        } else if (a == "--interface") {
            o.interface = *v;
        } else if (a == "--device") {
            if (!kit::Device::currentDevice().configure(*v)) {
                std::fprintf(stderr, "quorivista: --device is phone or tablet, optionally with a size: phone:414x736\n");
                return 2;
            }
            o.device = *v;
        } else if (a == "--dump-screen-after") {
            char* end = nullptr;
            o.dumpScreenAfter = std::strtod(v->c_str(), &end);
            if (v->empty() || *end || !(o.dumpScreenAfter >= 0 && o.dumpScreenAfter < 86400)) {
                std::fprintf(stderr, "quorivista: --dump-screen-after takes seconds\n");
                return 2;
            }
        } else if (a == "--screenshot") {
            o.screenshot = *v;
        } else if (a == "--drive") {
            o.drive = *v;
        } else if (a == "--relay-port") {
            char* end = nullptr;
            long port = std::strtol(v->c_str(), &end, 10);
            if (v->empty() || *end || port < 1 || port > 65535) {
                std::fprintf(stderr, "quorivista: --relay-port takes a port number from 1 to 65535\n");
                return 2;
            }
            o.relayPort = static_cast<std::uint16_t>(port);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-') {
            o.open.push_back(a);
        } else {
            std::fprintf(stderr, "quorivista: unknown argument %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = parse(argc, argv, options)) return *status;
    std::optional<kit::testing::DriveScript> script;
    if (!options.drive.empty()) {
        std::string error;
        script = kit::testing::DriveScript::load(options.drive, error);
        if (!script) {
            std::fprintf(stderr, "quorivista: %s: %s\n", options.drive.c_str(), error.c_str());
            return 2;
        }
    }

    // ---- The window (kit/gtk): none with --headless or without a display. A start while the
    // program runs hands its URLs and files to the running instance and ends.
    std::unique_ptr<kit::gtk::Presenter> presenter;
    if (!options.headless && kit::gtk::Presenter::displayAvailable()) {
        presenter = std::make_unique<kit::gtk::Presenter>(options.screenshot.empty() && !script);
        if (!presenter->registerInstance()) {
            presenter->handOver(options.open);
            return 0;
        }
    } else if (!options.screenshot.empty()) {
        std::fprintf(stderr, "quorivista: --screenshot needs a display\n");
        return 2;
    }
    int status = 0;
    // ----

    kit::Paths::setHome(options.home.empty() ? kit::Paths::defaultHome() : options.home);
    kit::net::WifiInterface::configure(options.interface);
    if (options.relayPort) StreamRelay::shared().setPreferredPort(*options.relayPort);
    auto& loop = kit::RunLoop::main();
    kit::UserDefaults::standardUserDefaults().open(kit::Paths::preferencesFile());

    for (int signal : {SIGINT, SIGTERM}) loop.onSignal(signal, [] { kit::RunLoop::main().quit(); });

    {
        auto delegate = std::make_shared<QuorivistaAppDelegate>();
        auto& application = kit::Application::sharedApplication();
        application.setDelegate(delegate.get());
        application.launch();
        // Prints what the screen shows at that moment and ends the program.
        if (options.dumpScreenAfter >= 0)
            kit::testing::dumpScreenAfter(
                options.dumpScreenAfter,
                [](const std::string& tree) {
                    std::fputs(tree.c_str(), stdout);
                    std::fflush(stdout);
                },
                [] { kit::RunLoop::main().quit(); });

        // ---- The window shows the key window; URLs and files of the command line are opened.
        // A script's picture: once the window has drawn what the steps left (a playing video
        // never lets it settle, so the wait is short).
        auto takeScreenshot = [&](const std::string& path, std::string& error) {
            bool settled = false;
            presenter->whenSettled(0.3, 2, [&] { settled = true; });
            kit::RunLoop::main().runUntil([&] { return settled; }, 20);
            // The window may be between two sizes (a rotation): try again for a moment.
            if (kit::RunLoop::main().runUntil([&] { return presenter->screenshot(path); }, 5)) return true;
            error = "could not write " + path;
            return false;
        };
        // After the script (or at once without one): the screenshot ends the program; a script
        // without a window ends it too, one in the window leaves it open.
        auto finish = [&] {
            if (presenter && !options.screenshot.empty()) {
                std::string error;
                if (!takeScreenshot(options.screenshot, error)) {
                    std::fprintf(stderr, "quorivista: %s\n", error.c_str());
                    status = 1;
                }
                kit::RunLoop::main().quit();
            } else if (script && !presenter) {
                kit::RunLoop::main().quit();
            }
        };
        auto runScript = [&] {
            kit::testing::DriveScript::Hooks hooks;
            hooks.print = [](const std::string& tree) {
                std::fputs(tree.c_str(), stdout);
                std::fflush(stdout);
            };
            bool quit = false;
            hooks.quit = [&] { quit = true; };
            if (presenter) hooks.screenshot = takeScreenshot;
            std::optional<std::string> error;
            try {
                kit::testing::Driver driver;
                error = script->run(driver, hooks);
            } catch (const kit::testing::DriverError& e) {
                error = e.what();
            }
            if (error) {
                std::fprintf(stderr, "quorivista: %s: %s\n", options.drive.c_str(), error->c_str());
                status = 1;
                kit::RunLoop::main().quit();
            } else if (quit) {
                kit::RunLoop::main().quit();
            } else {
                finish();
            }
        };
        if (presenter) {
            presenter->setScaleHandler([](int scale) { engine::VideoOutput::setScreenScale(scale); });
            presenter->show();
            presenter->open(options.open);
            if (script)
                presenter->whenSettled(0.5, 15, runScript);
            else if (!options.screenshot.empty())
                presenter->whenSettled(0.5, 15, finish);
        } else {
            for (auto& a : options.open) application.handleOpenURL(kit::gtk::urlForArgument(a));
            if (script) kit::Timer::scheduled(0.5, false, [&](kit::Timer&) { runScript(); });
        }
        // ----
        loop.run();
        // A player screen may still be playing: its engine threads end here, not in exit().
        engine::MediaPlayer::stopAll();
        application.terminate();
        application.setDelegate(nullptr);
    }  // the delegate closes the relay and the probe sockets
    // What still runs in the background is asked to stop and waited for.
    kit::Thread::shutdown();
    presenter.reset();
    kit::UserDefaults::standardUserDefaults().synchronize();
    return status;
}
