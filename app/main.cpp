#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/QuorivistaAppDelegate.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/testing/ScreenDump.h"
#include "kit/ui/Device.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: quorivista [--home DIR] [--interface NAME] [--device phone|tablet[:WxH]] [--headless]\n"
                 "                  [--dump-screen-after SECONDS]\n");
}

struct Options {
    std::string home;
    std::optional<std::string> interface;
    std::string device = "tablet";
    bool headless = false;
    double dumpScreenAfter = -1;  // seconds; below 0: never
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
        if (a == "--home" || a == "--interface" || a == "--device" || a == "--dump-screen-after") {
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
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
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

    kit::Paths::setHome(options.home.empty() ? kit::Paths::defaultHome() : options.home);
    kit::net::WifiInterface::configure(options.interface);
    auto& loop = kit::RunLoop::main();
    kit::UserDefaults::standardUserDefaults().open(kit::Paths::preferencesFile());

    auto stop = [](gpointer) -> gboolean {
        kit::RunLoop::main().quit();
        return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGINT, stop, nullptr);
    g_unix_signal_add(SIGTERM, stop, nullptr);

    {
        auto delegate = std::make_shared<QuorivistaAppDelegate>();
        delegate->applicationDidFinishLaunchingWithOptions({});
        // Prints what the screen shows at that moment and ends the program.
        if (options.dumpScreenAfter >= 0)
            kit::testing::dumpScreenAfter(
                options.dumpScreenAfter,
                [](const std::string& tree) {
                    std::fputs(tree.c_str(), stdout);
                    std::fflush(stdout);
                },
                [] { kit::RunLoop::main().quit(); });
        loop.run();
    }  // the delegate closes the relay and the probe sockets
    kit::UserDefaults::standardUserDefaults().synchronize();
    return 0;
}
