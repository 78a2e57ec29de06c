#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Severity of an engine log line, libvlc's levels.
enum class LogLevel { Debug = 0, Notice = 2, Warning = 3, Error = 4 };

// Every line the engine logs, its own and libvlc's, goes through here. Lines are passed on only
// when the verbosity admits them (0: errors and notices, 1: also warnings, 2: also debug; the
// engine starts at 0, libvlc's "--verbose=0"), and never with credentials in them.
class EngineLog {
public:
    using Handler = std::function<void(LogLevel, const std::string&)>;

    // Where admitted lines go; by default the program's log (kit::log), which has its own level.
    // Called from any thread.
    static void setHandler(Handler handler);
    static void setVerbosity(int verbosity);
    static int verbosity();
    static bool admits(LogLevel level);

    static void log(LogLevel level, const std::string& line);

    // Remembers the user name and password of a location the engine is given, so that they are
    // also removed where libvlc logs them outside a URL ("user='bob'", "bob:pw@host/path").
    // Parts shorter than three characters are only removed inside URLs.
    static void rememberCredentialsOf(const std::string& location);
};

// The text with every remembered user name and password replaced by "***", and the
// user-information part of every URL in it ("scheme://user:password@host")
// replaced by "***@", so that no user name or password reaches a log.
std::string redactCredentials(std::string_view text);

}  // namespace engine
