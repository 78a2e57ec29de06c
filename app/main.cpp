#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: quorivista [--home DIR] [--interface NAME] [--device phone|tablet] [--headless]\n");
}
}  // namespace

int main(int argc, char** argv) {
    std::string home;
    std::optional<std::string> interface;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--home") home = value();
        else if (a == "--interface") interface = value();
        else if (a == "--device") (void)value();
        else if (a == "--headless") {
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        }
    }
    kit::Paths::setHome(home.empty() ? kit::Paths::defaultHome() : home);
    kit::net::WifiInterface::configure(interface);
    auto& loop = kit::RunLoop::main();
    kit::UserDefaults::standardUserDefaults().open(kit::Paths::preferencesFile());
    auto stop = [](gpointer) -> gboolean {
        kit::RunLoop::main().quit();
        return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGINT, stop, nullptr);
    g_unix_signal_add(SIGTERM, stop, nullptr);
    loop.run();
    kit::UserDefaults::standardUserDefaults().synchronize();
    return 0;
}
