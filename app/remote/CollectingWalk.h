#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Thread.h"
#include "kit/net/RemoteFile.h"

// The collecting walk behind "Play all" and "Download all" of every network browser: the tree
// below a folder, each folder's sub-folders first (in the browser's order), then its own files.
// It is bounded (depth, folders, files, time), never goes round a link cycle, skips "." and "..",
// and runs on a thread of its own; every listing waits with its adapter's time-out.
namespace remote {

struct WalkOptions {
    int maxDepth = 32;
    std::size_t maxFolders = 5000;
    std::size_t maxFiles = 50000;
    std::chrono::milliseconds timeLimit{std::chrono::minutes(5)};
    // Links to folders are descended only when asked (never twice into the same folder, never
    // into a folder above); otherwise a link counts as a file.
    bool followLinks = false;
    // The order of the sub-folders and of the files of one folder; listing order when empty.
    std::function<bool(const kit::net::RemoteEntry&, const kit::net::RemoteEntry&)> order;
    // Which files are taken (a playable name, say); all when empty.
    std::function<bool(const kit::net::RemoteEntry&)> takeFile;
    // Which folders are entered (hidden or protected ones left out); all when empty.
    std::function<bool(const kit::net::RemoteEntry&)> enterFolder;
};

struct WalkItem {
    std::string folder;  // the path of the folder it was listed in
    std::string path;    // its own path
    kit::net::RemoteEntry entry;
};

struct WalkResult {
    std::vector<WalkItem> files;
    std::size_t foldersListed = 0;
    bool truncated = false;         // a bound was reached: the list is what was found until then
    bool cancelled = false;
    kit::net::RemoteError firstError;  // the first listing that failed (the walk went on without it)
};

// The walk itself, blocking: for worker threads (and tests). `cancel` may be set from any thread.
WalkResult collectFiles(kit::net::RemoteFileSystem& files, const std::string& folder, const WalkOptions& options,
                        const std::atomic<bool>& cancel);

// A walk on a thread of its own whose result comes back on the main loop. The completion is not
// called once cancel() has been called; the walk's thread is joined when the object goes.
class CollectingWalk {
public:
    using Completion = std::function<void(WalkResult)>;
    static std::shared_ptr<CollectingWalk> start(std::shared_ptr<kit::net::RemoteFileSystem> files, std::string folder,
                                                 WalkOptions options, Completion completion);
    ~CollectingWalk();
    void cancel();
    bool isRunning() const { return running.load(); }

private:
    CollectingWalk() = default;
    std::shared_ptr<kit::net::RemoteFileSystem> files;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> running{false};
    kit::Thread worker;
};

}  // namespace remote
