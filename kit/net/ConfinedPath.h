#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kit::net {

// The real path of `relative` below `root`. `relative` is "/"-separated with its escapes already
// decoded; a leading "/" means root. "." and ".." are resolved first, and a path that climbs above
// root is refused, as is one holding a NUL byte or a backslash. Symbolic links are then resolved
// for every part that exists, and a path they lead out of root's real path is refused. The parts
// that do not exist yet are kept as they are (a file about to be created).
std::optional<std::string> confinedPath(const std::string& root, std::string_view relative);

// Whether `path` (a real path) is `root` (a real path) or lies below it.
bool isInside(std::string_view root, std::string_view path);

}  // namespace kit::net
