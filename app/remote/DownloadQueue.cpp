#include "app/remote/DownloadQueue.h"

#include <algorithm>
#include <cmath>

#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"

namespace remote {

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
}  // namespace

DownloadQueue::DownloadQueue(Config config) : cfg(std::move(config)) {}

DownloadQueue::~DownloadQueue() {
    alive.reset();
    for (auto& e : pending)
        if (e.download) e.download->pause();
    for (auto& t : threads)
        if (t.thread.joinable()) t.thread.join();
}

DownloadQueue::Entry DownloadQueue::entryFor(DownloadItem item) {
    Entry e;
    e.id = nextId++;
    e.item = std::move(item);
    if (e.item.failed) e.state = State::Failed;
    return e;
}

std::size_t DownloadQueue::waitingEnd() const {
    if (!cfg.failedWaitBehind) return pending.size();
    std::size_t end = pending.size();
    while (end > 0 && pending[end - 1].state == State::Failed) --end;
    return end;
}

std::string DownloadQueue::folder() const {
    return cfg.folder.empty() ? DocumentDirectory::currentDocumentDirectory() + "/Download" : cfg.folder;
}

void DownloadQueue::restore() {
    if (!pendingLoaded) {
        pendingLoaded = true;
        auto stored = defaults().arrayForKey(cfg.pendingKey);
        if (cfg.restoreEntry)
            for (const auto& v : stored.arr())
                if (auto item = cfg.restoreEntry(v)) pending.push_back(entryFor(std::move(*item)));
    }
    if (!finishedLoaded) {
        finishedLoaded = true;
        auto stored = defaults().arrayForKey(cfg.finishedKey);
        done.insert(done.begin(), stored.arr().begin(), stored.arr().end());
    }
    changed();
}

void DownloadQueue::add(DownloadItem item) {
    pendingLoaded = true;
    auto e = entryFor(std::move(item));
    auto at = e.state == State::Failed ? pending.size() : waitingEnd();
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    savePending();
    changed();
}

void DownloadQueue::retryAll() {
    for (auto& e : pending) {
        if (e.state != State::Failed) continue;
        e.state = active ? State::Waiting : State::Paused;
        e.attempts = 0;
        e.item.failed = false;
        e.error = {};
    }
    savePending();
    changed();
    pump();
}

void DownloadQueue::retry(std::size_t index) {
    if (index >= pending.size() || pending[index].state != State::Failed) return;
    auto e = std::move(pending[index]);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    e.state = active ? State::Waiting : State::Paused;
    e.attempts = 0;
    e.item.failed = false;
    e.error = {};
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(waitingEnd()), std::move(e));
    savePending();
    changed();
    pump();
}

void DownloadQueue::replacePending(std::vector<DownloadItem> items) {
    pendingLoaded = true;
    for (auto& e : pending)
        if (e.download) e.download->cancel();
    pending.clear();
    for (auto& item : items) pending.push_back(entryFor(std::move(item)));
    savePending();
    changed();
    pump();
}

bool DownloadQueue::removePending(std::size_t index) {
    if (index >= pending.size()) return false;
    if (pending[index].download) pending[index].download->cancel();
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
    savePending();
    changed();
    pump();
    return true;
}

void DownloadQueue::clearPending() {
    for (auto& e : pending)
        if (e.download) e.download->cancel();
    pending.clear();
    savePending();
    changed();
}

void DownloadQueue::start() {
    active = true;
    for (auto& e : pending) {
        if (e.state == State::Paused || (e.state == State::Failed && !cfg.failedWaitBehind)) {
            e.state = State::Waiting;
            e.attempts = 0;
            e.item.failed = false;
        }
    }
    changed();
    pump();
}

void DownloadQueue::pause() {
    active = false;
    for (auto& e : pending) {
        if (e.download) e.download->pause();
        else if (e.state == State::Waiting) e.state = State::Paused;
    }
    changed();
}

bool DownloadQueue::isDownloading() const {
    return std::any_of(pending.begin(), pending.end(), [](const Entry& e) { return e.download != nullptr; });
}

DownloadQueue::Progress DownloadQueue::progress(std::size_t index) const {
    Progress p;
    if (index >= pending.size()) return p;
    const auto& e = pending[index];
    p.state = e.state;
    p.attempts = e.attempts;
    p.error = e.error;
    p.total = e.item.size;
    if (e.download) {
        p.done = e.download->bytesDone();
        if (auto t = e.download->bytesTotal()) p.total = t;
    }
    return p;
}

void DownloadQueue::removeFinished(std::size_t index) {
    if (index >= done.size()) return;
    done.erase(done.begin() + static_cast<std::ptrdiff_t>(index));
    saveFinished();
    changed();
}

void DownloadQueue::clearFinished() {
    done.clear();
    saveFinished();
    changed();
}

DownloadQueue::Entry* DownloadQueue::find(std::uint64_t id) {
    for (auto& e : pending)
        if (e.id == id) return &e;
    return nullptr;
}

void DownloadQueue::pump() {
    if (!active) return;
    for (bool again = true; again;) {
        again = false;
        std::size_t running = 0;
        for (auto& e : pending) running += e.download != nullptr;
        for (auto& e : pending) {
            if (cfg.maxRunning != 0 && running >= cfg.maxRunning) break;
            if (e.state != State::Waiting || e.download || e.retryPending) continue;
            if (!launch(e)) {  // failed at once, and may have moved: look again
                again = true;
                break;
            }
            ++running;
        }
    }
}

bool DownloadQueue::launch(Entry& e) {
    auto files = cfg.filesFor ? cfg.filesFor(e.item) : nullptr;
    if (!files) {
        e.error = kit::net::RemoteError::of(kit::net::RemoteError::Kind::Unsupported, "no client for this entry");
        giveUp(e);
        changed();
        return false;
    }
    e.state = State::Running;
    e.download = std::make_shared<RemoteDownload>(std::move(files), e.item, folder(), cfg.naming);
    ++e.attempts;
    std::weak_ptr<int> weak = alive;
    auto id = e.id;
    threads.push_back(Running{id, kit::Thread("qv-download", [download = e.download, weak, id, this] {
                                  auto outcome = download->run();
                                  kit::dispatchMain([weak, id, outcome, this] {
                                      if (weak.lock()) ended(id, outcome);
                                  });
                              })});
    changed();
    return true;
}

void DownloadQueue::joinThread(std::uint64_t id) {
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        if (it->id != id) continue;
        if (it->thread.joinable()) it->thread.join();
        threads.erase(it);
        return;
    }
}

void DownloadQueue::ended(std::uint64_t id, RemoteDownload::Outcome outcome) {
    joinThread(id);
    auto* e = find(id);
    if (!e) {  // removed while it ran
        pump();
        return;
    }
    auto download = std::move(e->download);
    using O = RemoteDownload::Outcome;
    switch (outcome) {
        case O::Finished: {
            auto item = e->item;
            auto saved = download->saveName();
            pending.erase(pending.begin() + (e - pending.data()));
            if (!finishedLoaded) restore();
            done.push_back(cfg.finishedEntry ? cfg.finishedEntry(item, saved) : kit::Value(item.name));
            saveFinished();
            savePending();
            if (onFinish) onFinish(item, saved);
            break;
        }
        case O::Paused:
        case O::Cancelled:
            e->state = active ? State::Waiting : State::Paused;  // started again before it stopped
            break;
        case O::Failed:
            e->error = download->error();
            if (e->attempts < cfg.attempts && active) {
                e->state = State::Waiting;
                e->retryPending = true;
                double delay = cfg.retryDelay * std::pow(2.0, e->attempts - 1);
                kit::performAfterDelay(alive, "retry", delay, [this, id] {
                    if (auto* again = find(id)) again->retryPending = false;
                    pump();
                });
            } else {
                giveUp(*e);
            }
            break;
    }
    changed();
    pump();
}

void DownloadQueue::giveUp(Entry& e) {
    e.state = State::Failed;
    e.item.failed = true;
    auto item = e.item;
    auto error = e.error;
    if (cfg.failedWaitBehind) {
        // Behind every other item, until it is retried.
        auto moved = std::move(e);
        pending.erase(pending.begin() + (&e - pending.data()));
        pending.push_back(std::move(moved));
    }
    savePending();
    if (onFail) onFail(item, error);
}

bool DownloadQueue::hasWork() const {
    return std::any_of(pending.begin(), pending.end(), [](const Entry& e) { return e.state != State::Failed; });
}

void DownloadQueue::savePending() {
    kit::Value list = kit::Value::array();
    for (const auto& e : pending) list.push_back(cfg.storedEntry ? cfg.storedEntry(e.item) : e.item.entry);
    defaults().setObject(cfg.pendingKey, std::move(list));
}

void DownloadQueue::saveFinished() {
    kit::Value list = kit::Value::array();
    for (const auto& v : done) list.push_back(v);
    defaults().setObject(cfg.finishedKey, std::move(list));
}

void DownloadQueue::changed() {
    if (onChange) onChange();
}

}  // namespace remote
