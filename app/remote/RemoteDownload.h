#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/net/RemoteFile.h"

namespace remote {

// One file to fetch into the "Download" folder, as a download queue keeps it.
struct DownloadItem {
    kit::Value entry;                   // the protocol's download entry as it is stored (no credential)
    std::string path;                   // the file's path on its server
    std::string name;                   // its remote name (made safe when it is saved)
    std::optional<std::uint64_t> size;  // as listed, when known
    bool failed = false;                // it failed every try (kept with the queue where it says so)
};

// How a download names its files: the partial file's suffix, and the names tried in turn when
// the name is taken (n = 1, 2, ...).
struct DownloadNaming {
    std::string partialSuffix = ".td";
    std::function<std::string(long n, const std::string& name)> numbered;  // "n_name" when not given
    std::string numberedName(long n, const std::string& name) const;
};

// One transfer of a remote file into a local folder, written once for every protocol. It saves
// into "<name>.td" beside the final name and renames that when the whole file is there. The
// partial file remembers which source it belongs to (the source's identity and size, as a hash),
// so it is resumed only by the same source: a file of the same name from another server or
// folder gets the next free name ("1_name", "2_name"...) and a partial of its own. A transfer
// that ends short of the file's size, or with an error, is never finished: its partial file
// stays for the next attempt. A server that answers a resumed read with the whole file (it
// ignored the range) has the partial file written again from its start, never appended to.
class RemoteDownload {
public:
    enum class Outcome { Finished, Paused, Cancelled, Failed };

    RemoteDownload(std::shared_ptr<kit::net::RemoteFileSystem> files, DownloadItem item, std::string folder,
                   DownloadNaming naming = {});

    // The transfer, blocking; on a worker thread, never the main loop.
    Outcome run();
    // From any thread: the transfer stops after its current read (a read under way is cut short);
    // the partial file keeps what was written.
    void pause();
    void cancel();

    // Progress, readable from any thread while it runs.
    std::uint64_t bytesDone() const { return done.load(); }
    std::optional<std::uint64_t> bytesTotal() const;
    // The name the file is saved under (known once run() has chosen it; the finished file's name
    // after Finished).
    std::string saveName() const;
    kit::net::RemoteError error() const;
    const DownloadItem& item() const { return what; }

    // The extended attribute holding the partial file's source.
    static constexpr const char* kSourceAttribute = "user.quorivista.download-source";
    // The name a download of `name` with this source tag uses in `folder`, and whether its
    // partial file is there to resume.
    struct Choice {
        std::string name;
        bool resume = false;
    };
    static Choice chooseName(const std::string& folder, const std::string& name, const std::string& tag,
                             const DownloadNaming& naming = {});
    static std::optional<std::string> partialTag(const std::string& partialPath);

private:
    Outcome stop(Outcome o);
    Outcome fail(kit::net::RemoteError e);
    std::shared_ptr<kit::net::RemoteFileSystem> files;
    DownloadItem what;
    std::string folder;
    DownloadNaming naming;
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::int64_t> total{-1};
    std::atomic<bool> pausing{false}, cancelling{false};
    mutable std::mutex m;  // guards the fields below
    std::unique_ptr<kit::net::RemoteReader> reader;
    std::string chosen;
    kit::net::RemoteError lastError;
};

}  // namespace remote
