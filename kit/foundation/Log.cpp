#include "kit/foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kit/foundation/URL.h"

namespace kit::log {

namespace {
Level initialLevel() {
    const char* v = std::getenv("QUORIVISTA_LOG");
    if (!v) return Level::Error;
    std::string s = text::lowercaseASCII(v);
    if (s == "debug") return Level::Debug;
    if (s == "info") return Level::Info;
    if (s == "warning" || s == "warn") return Level::Warning;
    return Level::Error;
}
std::atomic<int> current{static_cast<int>(initialLevel())};
std::atomic<void (*)(Level, std::string_view)> sinkFn{nullptr};
std::mutex writeMutex;
const char* names[] = {"error", "warning", "info", "debug"};
}  // namespace

void setLevel(Level l) { current = static_cast<int>(l); }
Level level() { return static_cast<Level>(current.load()); }
bool enabled(Level l) { return static_cast<int>(l) <= current.load(); }
void setSink(void (*sink)(Level, std::string_view)) { sinkFn = sink; }

void write(Level l, std::string_view component, std::string_view message) {
    std::string line = std::string(names[static_cast<int>(l)]) + " [" + std::string(component) + "] " +
                       url::redactCredentials(message);
    if (auto s = sinkFn.load()) {
        s(l, line);
        return;
    }
    std::lock_guard lock(writeMutex);
    std::fprintf(stderr, "quorivista: %s\n", line.c_str());
}

}  // namespace kit::log
