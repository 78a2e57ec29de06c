#include "app/remote/CollectingWalk.h"

#include <algorithm>
#include <set>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"

namespace remote {

namespace {

using kit::net::RemoteEntry;
using kit::net::RemoteError;
using Clock = std::chrono::steady_clock;

// "/a/./b/../c/" becomes "/a/c": the one spelling of a folder, so that a folder reached twice is known.
std::string normalize(const std::string& path) {
    std::vector<std::string> parts;
    for (auto& p : kit::text::split(path, "/")) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(p);
    }
    return "/" + kit::text::join(parts, "/");
}

bool isWithin(const std::string& ancestor, const std::string& path) {
    if (path == ancestor || ancestor == "/") return true;
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '/';
}

struct Walker {
    kit::net::RemoteFileSystem& files;
    const WalkOptions& options;
    const std::atomic<bool>& cancel;
    Clock::time_point deadline;
    std::set<std::string> visited;
    WalkResult result;

    bool stopped() {
        if (cancel.load()) {
            result.cancelled = true;
            return true;
        }
        if (Clock::now() > deadline || result.foldersListed >= options.maxFolders) {
            result.truncated = true;
            return true;
        }
        return false;
    }

    // False when the whole walk is to end.
    bool walk(const std::string& folder, int depth) {
        if (stopped()) return false;
        auto key = normalize(folder);
        if (!visited.insert(key).second) return true;
        RemoteError error;
        auto entries = files.list(folder, error);
        ++result.foldersListed;
        if (error) {
            if (!result.firstError) result.firstError = error;
            if (error.kind == RemoteError::Kind::Cancelled) {
                result.cancelled = true;
                return false;
            }
            return true;
        }
        std::vector<std::pair<RemoteEntry, std::string>> folders;  // entry and the path to walk
        std::vector<RemoteEntry> plain;
        for (auto& e : entries) {
            if (e.isDotOrDotDot() || e.rawName.empty()) continue;
            if (e.type == RemoteEntry::Type::Folder) {
                if (!options.enterFolder || options.enterFolder(e)) folders.emplace_back(e, kit::net::remote::joinPath(folder, e.rawName));
            } else if (e.type == RemoteEntry::Type::Link && options.followLinks && !e.linkTarget.empty()) {
                auto target = e.linkTarget.front() == '/' ? normalize(e.linkTarget) : normalize(key + "/" + e.linkTarget);
                RemoteError statError;
                auto st = files.stat(target, statError);
                if (st && st->type == RemoteEntry::Type::Folder) {
                    if (!options.enterFolder || options.enterFolder(e)) folders.emplace_back(e, target);
                } else {
                    plain.push_back(e);
                }
            } else if (e.type != RemoteEntry::Type::Other) {
                plain.push_back(e);
            }
        }
        if (options.order) {
            std::stable_sort(folders.begin(), folders.end(),
                             [&](const auto& a, const auto& b) { return options.order(a.first, b.first); });
            std::stable_sort(plain.begin(), plain.end(), options.order);
        }
        for (auto& [entry, path] : folders) {
            if (depth + 1 > options.maxDepth) {
                result.truncated = true;
                continue;
            }
            // A link back up the tree (or to the folder itself) would never end.
            if (isWithin(normalize(path), key)) continue;
            if (!walk(path, depth + 1)) return false;
        }
        for (auto& e : plain) {
            if (options.takeFile && !options.takeFile(e)) continue;
            if (result.files.size() >= options.maxFiles) {
                result.truncated = true;
                return false;
            }
            result.files.push_back({folder, kit::net::remote::joinPath(folder, e.rawName), e});
        }
        return true;
    }
};

}  // namespace

WalkResult collectFiles(kit::net::RemoteFileSystem& files, const std::string& folder, const WalkOptions& options,
                        const std::atomic<bool>& cancel) {
    Walker w{files, options, cancel, Clock::now() + options.timeLimit, {}, {}};
    w.walk(folder, 0);
    return std::move(w.result);
}

std::shared_ptr<CollectingWalk> CollectingWalk::start(std::shared_ptr<kit::net::RemoteFileSystem> files,
                                                      std::string folder, WalkOptions options, Completion completion) {
    std::shared_ptr<CollectingWalk> walk(new CollectingWalk);
    walk->files = files;
    walk->running = true;
    auto flag = walk->cancelled;
    auto* running = &walk->running;
    walk->worker = kit::Thread("qv-walk", [files, folder = std::move(folder), options = std::move(options),
                                completion = std::move(completion), flag, running] {
        auto result = collectFiles(*files, folder, options, *flag);
        running->store(false);
        kit::dispatchMain([flag, completion, result = std::move(result)]() mutable {
            if (!flag->load() && completion) completion(std::move(result));
        });
    });
    return walk;
}

CollectingWalk::~CollectingWalk() {
    cancel();
    if (worker.joinable()) worker.join();
}

void CollectingWalk::cancel() {
    cancelled->store(true);
    if (files) files->cancel();
}

}  // namespace remote
