#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kit {

// A thread of the program's own: named (the system shows the first 15 bytes of the name), owned
// by one object, and asked to stop and joined when that object goes. The body may look at its
// stop token to end early; what it must tell the main loop goes through dispatchMain.
class Thread {
public:
    using Body = std::function<void(std::stop_token)>;

    Thread() = default;
    Thread(std::string name, Body body);
    Thread(std::string name, std::function<void()> body);
    ~Thread();  // requestStop(), then join()
    Thread(Thread&& other) noexcept = default;
    Thread& operator=(Thread&& other) noexcept;  // the thread held before is stopped and joined first
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void requestStop();
    void join();
    bool joinable() const { return thread.joinable(); }
    bool isCurrent() const { return thread.get_id() == std::this_thread::get_id(); }
    const std::string& name() const { return threadName; }

    // Work done for something that may go while the work runs (a medium being opened, a folder
    // search, a copy): each body runs at once on a named thread of the program's background set,
    // which owns it. At shutdown the set asks every one of them to stop and joins it; from then on
    // nothing new starts. A result comes back through dispatchMain to a weak reference, so it
    // reaches nothing that is gone.
    static void background(std::string name, Body body);
    static void background(std::string name, std::function<void()> body);
    static std::size_t backgroundCount();  // background threads not finished yet

    // Ends the program's own threads: the background threads (asked to stop, then joined), then
    // the workers of the dispatch queues and other shared pools (what they had not begun is
    // dropped). Called when the program ends (and at exit for every program, tests included);
    // calling it again does nothing.
    static void shutdown();
    static bool isShuttingDown();

    // Names the calling thread (for threads that others start: a library's callback thread).
    static void setCurrentName(const std::string& name);
    static std::string currentName();

private:
    std::string threadName;
    std::jthread thread;
};

// Threads that a shared service keeps for work of any caller (the dispatch queues' workers, the
// relay's source reads). A fixed pool keeps its threads; an elastic one adds a thread whenever
// every thread is busy, so no task waits behind another, and lets a thread idle for idleTimeout
// end. The pool joins its threads when it goes or at shutdown; tasks not begun then are dropped.
class ThreadPool {
public:
    struct Options {
        std::string name;
        std::size_t threads = 4;  // fixed pools: this many; elastic pools: none until needed
        bool elastic = false;
        std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
    };
    explicit ThreadPool(Options options);
    ~ThreadPool();  // stop()
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // False (and the task dropped) once the pool has stopped.
    bool post(std::function<void()> task);
    void stop();
    std::size_t threadCount() const;

    // A pool that lives as long as the program and is stopped at shutdown, after the background
    // threads (whose work may still post to it).
    static ThreadPool& shared(const Options& options);

private:
    void run(std::size_t index);
    void reapFinished();
    Options opts;
    mutable std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    struct Worker {
        Thread thread;
        bool finished = false;
    };
    std::vector<std::unique_ptr<Worker>> workers;
    std::size_t idle = 0;
    bool stopping = false;
};

// One operation of an OperationQueue; the work may look at isCancelled() to stop early.
class Operation {
public:
    bool isCancelled() const { return cancelled.load(); }
    bool isFinished() const { return finished.load(); }
    void cancel() { cancelled = true; }

private:
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    friend class OperationQueue;
};

// A serial queue of operations on a worker thread of its own: one operation at a time, in order.
class OperationQueue {
public:
    // The name is given to its thread.
    explicit OperationQueue(std::string name = {});
    ~OperationQueue();  // cancels what is waiting and waits for the running operation
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    std::shared_ptr<Operation> addOperation(std::function<void(const Operation&)> work);
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    std::size_t operationCount() const;  // waiting plus running
    void setSuspended(bool suspended);
    bool isSuspended() const;

private:
    void loop();
    struct Item {
        std::shared_ptr<Operation> op;
        std::function<void(const Operation&)> work;
    };
    mutable std::mutex m;
    std::condition_variable cv;
    std::deque<Item> waiting;
    std::shared_ptr<Operation> running;
    bool suspended = false;
    bool stopping = false;
    std::string queueName;
    Thread worker;  // last: started once everything above exists
};

// A serial queue (the phone's serial dispatch queues): its blocks run one after another, in
// order, on a small pool of worker threads that every such queue shares, so a queue costs no
// thread of its own and thousands of them may exist. Blocks already queued still run when the
// queue object goes; a block keeps alive whatever it captures. After shutdown blocks are dropped.
class DispatchQueue {
public:
    explicit DispatchQueue(std::string label);
    const std::string& label() const { return name; }
    void async(std::function<void()> block);

    struct State;

private:
    std::string name;
    std::shared_ptr<State> state;
};

}  // namespace kit
