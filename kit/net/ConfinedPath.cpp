#include "kit/net/ConfinedPath.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace kit::net {

namespace {
std::optional<std::string> realPath(const std::string& p) {
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}
}  // namespace

bool isInside(std::string_view root, std::string_view path) {
    if (path == root) return true;
    if (root == "/") return !path.empty() && path.front() == '/';
    return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

std::optional<std::string> confinedPath(const std::string& root, std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos || relative.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        auto part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    auto realRoot = realPath(root);
    if (!realRoot) return std::nullopt;
    std::string cur = *realRoot;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string next = (cur == "/" ? "" : cur) + "/" + parts[i];
        struct stat st{};
        if (::lstat(next.c_str(), &st) != 0) {
            // Not there (yet): the rest is taken as written.
            for (std::size_t j = i + 1; j < parts.size(); ++j) next += "/" + parts[j];
            return next;
        }
        if (S_ISLNK(st.st_mode)) {
            auto resolved = realPath(next);
            if (!resolved || !isInside(*realRoot, *resolved)) return std::nullopt;
            next = *resolved;
        }
        cur = next;
    }
    return cur;
}

}  // namespace kit::net
