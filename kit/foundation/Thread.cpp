#include "kit/foundation/Thread.h"

namespace kit {

void Thread::detach(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

OperationQueue::OperationQueue() : worker([this] { loop(); }) {}

OperationQueue::~OperationQueue() {
    {
        std::lock_guard lock(m);
        stopping = true;
        for (auto& i : waiting) i.op->cancel();
        waiting.clear();
        if (running) running->cancel();
    }
    cv.notify_all();
    worker.join();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void(const Operation&)> work) {
    auto op = std::make_shared<Operation>();
    {
        std::lock_guard lock(m);
        waiting.push_back({op, std::move(work)});
    }
    cv.notify_all();
    return op;
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(m);
    for (auto& i : waiting) i.op->cancel();
    if (running) running->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return (waiting.empty() || suspended) && !running; });
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(m);
    return waiting.size() + (running ? 1 : 0);
}

void OperationQueue::setSuspended(bool s) {
    {
        std::lock_guard lock(m);
        suspended = s;
    }
    cv.notify_all();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(m);
    return suspended;
}

void OperationQueue::loop() {
    std::unique_lock lock(m);
    for (;;) {
        cv.wait(lock, [&] { return stopping || (!suspended && !waiting.empty()); });
        if (stopping) return;
        Item item = std::move(waiting.front());
        waiting.pop_front();
        running = item.op;
        lock.unlock();
        // A cancelled operation that never started still finishes, without running its work.
        if (!item.op->isCancelled()) item.work(*item.op);
        item.op->finished = true;
        item = {};
        lock.lock();
        running.reset();
        cv.notify_all();
    }
}

}  // namespace kit
