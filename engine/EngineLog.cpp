#include "engine/EngineLog.h"

#include "engine/Escapes.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/URL.h"

#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace engine {
namespace {

std::atomic<int> currentVerbosity{0};

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<EngineLog::Handler>& handlerSlot() {
    static std::shared_ptr<EngineLog::Handler> h;
    return h;
}

std::mutex& secretsMutex() {
    static std::mutex m;
    return m;
}

std::set<std::string, std::greater<>>& secrets() {  // longest-first is not needed: "***" never matches
    static std::set<std::string, std::greater<>> s;
    return s;
}

void replaceAll(std::string& text, const std::string& what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 3))
        text.replace(at, what.size(), "***");
}

// Characters that end the authority part of a URL, or the URL itself inside a log line.
bool endsAuthority(char c) {
    return c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
           std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

void EngineLog::setHandler(Handler handler) {
    std::lock_guard lock(handlerMutex());
    handlerSlot() = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
}

void EngineLog::setVerbosity(int verbosity) { currentVerbosity = verbosity; }
int EngineLog::verbosity() { return currentVerbosity; }

bool EngineLog::admits(LogLevel level) {
    switch (level) {
    case LogLevel::Error:
    case LogLevel::Notice: return true;
    case LogLevel::Warning: return currentVerbosity >= 1;
    case LogLevel::Debug: return currentVerbosity >= 2;
    }
    return false;
}

void EngineLog::log(LogLevel level, const std::string& line) {
    if (!admits(level)) return;
    std::string safe = redactCredentials(line);
    std::shared_ptr<Handler> handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    if (handler) {
        (*handler)(level, safe);
        return;
    }
    // The engine's errors are the program's warnings: libvlc reports many it recovers from
    // (every hardware decoder it tries first), and a failure that matters reaches the player
    // screen as the error state.
    kit::log::Level l = level == LogLevel::Error     ? kit::log::Level::Warning
                        : level == LogLevel::Warning ? kit::log::Level::Warning
                        : level == LogLevel::Notice  ? kit::log::Level::Info
                                                     : kit::log::Level::Debug;
    kit::log::write(l, "engine", safe);
}

void EngineLog::rememberCredentialsOf(const std::string& location) {
    std::size_t sep = location.find("://");
    if (sep == std::string::npos) return;
    std::size_t start = sep + 3;
    std::size_t end = start;
    std::size_t at = std::string::npos;
    while (end < location.size() && !endsAuthority(location[end])) {
        if (location[end] == '@') at = end;
        ++end;
    }
    if (at == std::string::npos) return;
    std::string userinfo = location.substr(start, at - start);
    std::size_t colon = userinfo.find(':');
    std::vector<std::string> parts{userinfo.substr(0, colon)};
    if (colon != std::string::npos) parts.push_back(userinfo.substr(colon + 1));
    std::lock_guard lock(secretsMutex());
    for (const auto& p : parts) {
        for (const auto& form : {p, *percentDecode(p, false, false)}) {
            if (form.size() >= 3) secrets().insert(form);
        }
    }
}

std::string redactCredentials(std::string_view text) {
    std::string out = kit::url::redactCredentials(text);
    std::lock_guard lock(secretsMutex());
    for (const auto& secret : secrets()) replaceAll(out, secret);
    return out;
}

}  // namespace engine
