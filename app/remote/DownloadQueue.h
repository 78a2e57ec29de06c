#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/remote/RemoteDownload.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/Value.h"
#include "kit/net/RemoteFile.h"

namespace remote {

// The download queue every network client's queue screen stands on: a pending list and a
// finished list kept in the settings store under the protocol's own keys, transfers (each a
// RemoteDownload on a thread of its own, so never the main loop) started up to a limit at once,
// retried a few times after an error, paused and resumed from their partial files, and a queue
// read back from the store that really runs again. Everything here is called on the main thread,
// and the callbacks come there.
class DownloadQueue {
public:
    struct Config {
        std::string pendingKey;   // settings array of the pending entries ("smbDownloadingArray")
        std::string finishedKey;  // settings array of the finished ones ("smbDownloadedArray")
        std::size_t maxRunning = 1;  // transfers at once; 0 for no limit
        int attempts = 3;            // tries of one item before it is marked failed
        double retryDelay = 1.0;     // seconds before the second try, doubled for each further one
        std::string folder;          // where files are saved; the media root's "Download" when empty
        DownloadNaming naming;       // the partial files' suffix and the numbered names
        // Items that failed every try wait behind the others until they are retried: new items
        // are queued before them, start() leaves them failed, retry() takes them back. Otherwise
        // a failed item stays in its place and start() tries it again.
        bool failedWaitBehind = false;
        // The adapter that reads an item.
        std::function<std::shared_ptr<kit::net::RemoteFileSystem>(const DownloadItem&)> filesFor;
        // The stored form of an item, without any credential; the item's entry when not given.
        std::function<kit::Value(const DownloadItem&)> storedEntry;
        // An item made again from a stored entry (its credentials put back from the keychain), or
        // nothing to leave the entry out. Without it nothing is restored.
        std::function<std::optional<DownloadItem>(const kit::Value&)> restoreEntry;
        // The finished list's value for a saved file; the item's remote name when not given.
        std::function<kit::Value(const DownloadItem&, const std::string& savedName)> finishedEntry;
    };

    enum class State { Waiting, Running, Paused, Failed };
    struct Progress {
        State state = State::Waiting;
        std::uint64_t done = 0;
        std::optional<std::uint64_t> total;
        int attempts = 0;
        kit::net::RemoteError error;  // of the last failed try
    };

    // Callbacks (main thread): any change of the lists or states; a file saved; an item that
    // failed every try (it stays pending, marked failed, until the next start).
    std::function<void()> onChange;
    std::function<void(const DownloadItem&, const std::string& savedName)> onFinish;
    std::function<void(const DownloadItem&, const kit::net::RemoteError&)> onFail;

    explicit DownloadQueue(Config config);
    ~DownloadQueue();  // stops the transfers (partial files stay) and waits for their threads
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // Reads the lists from the store unless they are in memory already.
    void restore();
    // Appends an item (before the failed ones when they wait behind); the queue does not start by
    // itself. An item marked failed is kept failed.
    void add(DownloadItem item);
    // A failed item waits again (behind the items that have not failed, when failed ones wait
    // behind), with its tries counted afresh.
    void retry(std::size_t index);
    // Every failed item waits again where it stands.
    void retryAll();
    // Replaces every pending item (a download-all), stopping those that run.
    void replacePending(std::vector<DownloadItem> items);
    // Removes a pending item, stopping it when it runs; its partial file stays.
    bool removePending(std::size_t index);
    void clearPending();
    // Runs the pending items (failed and paused ones again), up to the limit at once.
    void start();
    // While the queue is active, starts waiting items up to the limit (an item just added runs
    // at once when there is room); nothing while it is paused.
    void runWaiting() { pump(); }
    // Stops the running transfers after their current read; their partial files stay.
    void pause();
    // Something is meant to run (started and not paused).
    bool isActive() const { return active; }
    bool isDownloading() const;
    // Some pending item has not failed every try.
    bool hasWork() const;

    std::size_t pendingCount() const { return pending.size(); }
    const DownloadItem& pendingItem(std::size_t index) const { return pending.at(index).item; }
    Progress progress(std::size_t index) const;
    const std::vector<kit::Value>& finished() const { return done; }
    void removeFinished(std::size_t index);
    void clearFinished();

    const Config& config() const { return cfg; }
    std::string folder() const;

private:
    struct Entry {
        std::uint64_t id = 0;
        DownloadItem item;
        State state = State::Waiting;
        int attempts = 0;
        bool retryPending = false;
        kit::net::RemoteError error;
        std::shared_ptr<RemoteDownload> download;
    };
    struct Running {
        std::uint64_t id;
        kit::Thread thread;
    };
    Entry entryFor(DownloadItem item);
    void pump();
    std::size_t waitingEnd() const;  // where an item that has not failed goes
    void giveUp(Entry& e);           // marks it failed (behind the others when they wait there)
    bool launch(Entry& e);  // false when it failed at once
    void ended(std::uint64_t id, RemoteDownload::Outcome outcome);
    void joinThread(std::uint64_t id);
    Entry* find(std::uint64_t id);
    void savePending();
    void saveFinished();
    void changed();

    Config cfg;
    std::vector<Entry> pending;
    std::vector<kit::Value> done;
    bool pendingLoaded = false, finishedLoaded = false;
    bool active = false;
    std::uint64_t nextId = 1;
    std::vector<Running> threads;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // late results of a gone queue are dropped
};

}  // namespace remote
