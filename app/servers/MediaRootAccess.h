#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace servers {

// The one rule every server of the media root (upload page, casting server, FTP, UPnP) applies:
// hidden items (a name beginning with ".") and the password store folder "_Configure_" are never
// listed, served, written, renamed or deleted.
bool isProtectedName(std::string_view name);

// The real path of `relative` (escapes already decoded, "/"-separated, a leading "/" meaning the
// root) inside the media root, or nothing when it leads out of the root (through "..", an
// absolute path or a link), holds NUL or a backslash, or passes through a protected name.
std::optional<std::string> servedPath(const std::string& mediaRoot, std::string_view relative);

// Whether `path` (a real path) is the media root itself, which is never deleted or renamed.
bool isMediaRoot(const std::string& mediaRoot, const std::string& path);

}  // namespace servers
