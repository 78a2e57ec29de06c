#include "app/servers/MediaRootAccess.h"

#include <climits>
#include <cstdlib>

#include "kit/foundation/Text.h"
#include "kit/net/ConfinedPath.h"

namespace servers {

bool isProtectedName(std::string_view name) {
    return kit::text::hasPrefix(name, ".") || kit::text::hasPrefix(name, "_Configure_");
}

std::optional<std::string> servedPath(const std::string& mediaRoot, std::string_view relative) {
    for (const auto& part : kit::text::split(relative, "/"))
        if (!part.empty() && part != "." && part != ".." && isProtectedName(part)) return std::nullopt;
    auto path = kit::net::confinedPath(mediaRoot, relative);
    if (!path) return std::nullopt;
    // Links are resolved by now: what the path finally names must not be protected either.
    char real[PATH_MAX];
    std::string root = ::realpath(mediaRoot.c_str(), real) ? std::string(real) : mediaRoot;
    std::string_view below = std::string_view(*path).substr(std::min(path->size(), root.size()));
    for (const auto& part : kit::text::split(below, "/"))
        if (!part.empty() && isProtectedName(part)) return std::nullopt;
    return path;
}

bool isMediaRoot(const std::string& mediaRoot, const std::string& path) {
    char a[PATH_MAX], b[PATH_MAX];
    if (!::realpath(mediaRoot.c_str(), a)) return false;
    if (!::realpath(path.c_str(), b)) return false;
    return std::string_view(a) == std::string_view(b);
}

}  // namespace servers
