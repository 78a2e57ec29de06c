#pragma once
#include <string>
#include <string_view>

#include "kit/foundation/Text.h"

namespace kit::log {

enum class Level { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// Quiet by default: only errors, unless QUORIVISTA_LOG is "warning", "info" or "debug".
// Every line has user names, passwords and tokens inside URLs taken out before it is written.
void setLevel(Level level);
Level level();
bool enabled(Level level);
void write(Level level, std::string_view component, std::string_view message);
// Where lines go (standard error by default); tests install a sink to read them.
void setSink(void (*sink)(Level, std::string_view line));

template <class... Args>
void error(std::string_view component, std::string_view fmt, const Args&... args) {
    if (enabled(Level::Error)) write(Level::Error, component, text::format(fmt, args...));
}
template <class... Args>
void warning(std::string_view component, std::string_view fmt, const Args&... args) {
    if (enabled(Level::Warning)) write(Level::Warning, component, text::format(fmt, args...));
}
template <class... Args>
void info(std::string_view component, std::string_view fmt, const Args&... args) {
    if (enabled(Level::Info)) write(Level::Info, component, text::format(fmt, args...));
}
template <class... Args>
void debug(std::string_view component, std::string_view fmt, const Args&... args) {
    if (enabled(Level::Debug)) write(Level::Debug, component, text::format(fmt, args...));
}

}  // namespace kit::log
