#include "kit/foundation/Thread.h"

#include <openssl/crypto.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kit {

namespace {

// What the program owns of its threads: the background threads and the shared pools. Made on
// first use and never freed (threads of libraries may still reach it while the process ends);
// shutdown runs at exit, before the objects made earlier are destroyed.
struct Registry {
    struct Entry {
        bool finished = false;
        Thread thread;  // after `finished`: destroyed (joined) first
    };
    std::mutex m;
    bool shuttingDown = false;
    std::vector<std::unique_ptr<Entry>> background;
    std::map<std::string, std::unique_ptr<ThreadPool>> pools;
    std::vector<ThreadPool*> poolOrder;  // stopped in the order they were made

    // Joins the threads whose work has ended (they only have to return); the lock is held.
    void reapFinished() {
        std::erase_if(background, [](const std::unique_ptr<Entry>& e) { return e->finished; });
    }
};

Registry& registry() {
    static Registry* r = [] {
        auto* made = new Registry;
        // OpenSSL frees a thread's state when the thread ends only until its own exit handler has
        // run; initialised first, its handler runs after ours, which ends our threads.
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        std::atexit([] { Thread::shutdown(); });
        return made;
    }();
    return *r;
}

}  // namespace

// ---- Thread ----

Thread::Thread(std::string name, Body body) : threadName(std::move(name)) {
    thread = std::jthread([name = threadName, body = std::move(body)](std::stop_token stop) mutable {
        setCurrentName(name);
        body(stop);
    });
}

Thread::Thread(std::string name, std::function<void()> body)
    : Thread(std::move(name), Body([body = std::move(body)](std::stop_token) { body(); })) {}

Thread::~Thread() {
    requestStop();
    join();
}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        requestStop();
        join();
        threadName = std::move(other.threadName);
        thread = std::move(other.thread);
    }
    return *this;
}

void Thread::requestStop() { thread.request_stop(); }

void Thread::join() {
    if (!thread.joinable()) return;
    // An owner that goes on its own thread (the last reference dropped by the work itself)
    // cannot wait for it: the thread is ending with it.
    if (isCurrent()) thread.detach();
    else thread.join();
}

void Thread::setCurrentName(const std::string& name) {
    if (name.empty()) return;
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string Thread::currentName() {
    char buf[64] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return buf;
}

void Thread::background(std::string name, Body body) {
    auto& r = registry();
    std::lock_guard lock(r.m);
    if (r.shuttingDown) return;
    r.reapFinished();
    auto entry = std::make_unique<Registry::Entry>();
    auto* e = entry.get();
    e->thread = Thread(std::move(name), [e, &r, body = std::move(body)](std::stop_token stop) mutable {
        body(stop);
        body = nullptr;  // what the work holds is released on its own thread, before it counts as done
        std::lock_guard done(r.m);
        e->finished = true;
    });
    r.background.push_back(std::move(entry));
}

void Thread::background(std::string name, std::function<void()> body) {
    background(std::move(name), Body([body = std::move(body)](std::stop_token) mutable {
                   body();
                   body = nullptr;
               }));
}

std::size_t Thread::backgroundCount() {
    auto& r = registry();
    std::lock_guard lock(r.m);
    return static_cast<std::size_t>(
        std::count_if(r.background.begin(), r.background.end(), [](const auto& e) { return !e->finished; }));
}

void Thread::shutdown() {
    auto& r = registry();
    std::vector<std::unique_ptr<Registry::Entry>> running;
    std::vector<ThreadPool*> pools;
    {
        std::lock_guard lock(r.m);
        if (r.shuttingDown) return;
        r.shuttingDown = true;
        running = std::move(r.background);
        pools = r.poolOrder;
    }
    for (auto& e : running) e->thread.requestStop();
    running.clear();  // joins each
    // The background work may have posted to the pools until now.
    for (auto* pool : pools) pool->stop();
}

bool Thread::isShuttingDown() {
    auto& r = registry();
    std::lock_guard lock(r.m);
    return r.shuttingDown;
}

// ---- ThreadPool ----

ThreadPool::ThreadPool(Options options) : opts(std::move(options)) {}

ThreadPool::~ThreadPool() { stop(); }

ThreadPool& ThreadPool::shared(const Options& options) {
    auto& r = registry();
    std::lock_guard lock(r.m);
    auto& pool = r.pools[options.name];
    if (!pool) {
        pool = std::make_unique<ThreadPool>(options);
        r.poolOrder.push_back(pool.get());
        if (r.shuttingDown) pool->stop();
    }
    return *pool;
}

bool ThreadPool::post(std::function<void()> task) {
    std::unique_lock lock(m);
    if (stopping) {
        lock.unlock();
        task = nullptr;  // released outside the lock
        return false;
    }
    reapFinished();
    tasks.push_back(std::move(task));
    std::size_t wanted = opts.elastic ? workers.size() + (tasks.size() > idle ? 1 : 0)
                                      : std::max<std::size_t>(opts.threads, 1);
    while (workers.size() < wanted) {
        auto w = std::make_unique<Worker>();
        auto* raw = w.get();
        std::size_t index = workers.size();
        w->thread = Thread(opts.name, [this, raw, index] {
            run(index);
            std::lock_guard done(m);
            raw->finished = true;
        });
        workers.push_back(std::move(w));
    }
    cv.notify_one();
    return true;
}

void ThreadPool::reapFinished() {
    std::erase_if(workers, [](const std::unique_ptr<Worker>& w) { return w->finished; });
}

void ThreadPool::run(std::size_t) {
    std::unique_lock lock(m);
    for (;;) {
        ++idle;
        auto ready = [&] { return stopping || !tasks.empty(); };
        bool got = true;
        if (opts.elastic) got = cv.wait_for(lock, opts.idleTimeout, ready);
        else cv.wait(lock, ready);
        --idle;
        if (stopping || !got) return;
        auto task = std::move(tasks.front());
        tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

void ThreadPool::stop() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::unique_ptr<Worker>> all;
    {
        std::lock_guard lock(m);
        stopping = true;
        dropped.swap(tasks);
        all.swap(workers);
    }
    cv.notify_all();
    all.clear();  // joins each
    dropped.clear();
}

std::size_t ThreadPool::threadCount() const {
    std::lock_guard lock(m);
    return static_cast<std::size_t>(
        std::count_if(workers.begin(), workers.end(), [](const auto& w) { return !w->finished; }));
}

// ---- DispatchQueue ----

namespace {
ThreadPool& dispatchWorkers() { return ThreadPool::shared({.name = "qv-dispatch", .threads = 4}); }
}  // namespace

struct DispatchQueue::State : std::enable_shared_from_this<DispatchQueue::State> {
    std::mutex m;
    std::deque<std::function<void()>> blocks;
    bool draining = false;  // a pool task runs (or is about to run) this queue's blocks

    // One block per pool task, so that other queues get their turn between them.
    void drainOne() {
        std::function<void()> block;
        {
            std::lock_guard lock(m);
            block = std::move(blocks.front());
            blocks.pop_front();
        }
        block();
        block = nullptr;
        std::unique_lock lock(m);
        if (blocks.empty()) {
            draining = false;
            return;
        }
        lock.unlock();
        schedule();
    }
    // Gives the pool a task that runs the next block. A task the pool never runs (it has stopped
    // or stops first: the program ends) lets every queued block go when it goes, since a block
    // may hold what holds this queue.
    void schedule() {
        struct Pending {
            std::shared_ptr<State> state;
            bool ran = false;
            ~Pending() {
                if (!ran) state->drop();
            }
        };
        auto pending = std::make_shared<Pending>();
        pending->state = shared_from_this();
        dispatchWorkers().post([pending] {
            pending->ran = true;
            pending->state->drainOne();
        });
    }
    void drop() {
        std::deque<std::function<void()>> gone;
        std::lock_guard lock(m);
        gone.swap(blocks);
        draining = false;
    }
};

DispatchQueue::DispatchQueue(std::string label) : name(std::move(label)), state(std::make_shared<State>()) {}

void DispatchQueue::async(std::function<void()> block) {
    {
        std::lock_guard lock(state->m);
        state->blocks.push_back(std::move(block));
        if (state->draining) return;
        state->draining = true;
    }
    state->schedule();
}

// ---- OperationQueue ----

OperationQueue::OperationQueue(std::string name)
    : queueName(std::move(name)), worker(queueName.empty() ? "qv-operations" : queueName, [this] { loop(); }) {}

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
