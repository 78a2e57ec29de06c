#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"

using namespace std::chrono_literals;

namespace {
bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}
}  // namespace

// An owned thread carries its name, sees a stop request and is joined when its owner goes.
TEST(Thread, IsNamedAndIsStoppedAndJoinedWithItsOwner) {
    std::atomic<bool> started{false}, sawStop{false};
    std::string name;
    {
        kit::Thread t("qv-test-worker-long-name", [&](std::stop_token stop) {
            name = kit::Thread::currentName();
            started = true;
            while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
            sawStop = true;
        });
        EXPECT_EQ(t.name(), "qv-test-worker-long-name");
        ASSERT_TRUE(waitFor([&] { return started.load(); }));
    }  // asks it to stop, then joins
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(name, "qv-test-worker-");  // the system keeps 15 bytes

    // Assigning another thread stops and joins the one held before.
    std::atomic<int> ended{0};
    kit::Thread holder("qv-a", [&](std::stop_token stop) {
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        ++ended;
    });
    holder = kit::Thread("qv-b", [&] { ++ended; });
    EXPECT_GE(ended.load(), 1);
    holder.join();
    EXPECT_EQ(ended.load(), 2);
}

// Background threads run at once, are named and counted until they end; at shutdown the ones
// still running are asked to stop and joined, and nothing new starts afterwards. Its own process,
// since shutdown is for good.
namespace {
// The exit status tells what went wrong (0: nothing).
int shutdownScenario() {
    std::atomic<int> quick{0};
    for (int i = 0; i < 20; ++i) kit::Thread::background("qv-quick", [&] { ++quick; });
    if (!waitFor([&] { return quick.load() == 20 && kit::Thread::backgroundCount() == 0; })) return 3;

    std::atomic<bool> running{false}, stopped{false};
    std::string name;
    kit::Thread::background("qv-long", [&](std::stop_token stop) {
        name = kit::Thread::currentName();
        running = true;
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        stopped = true;
    });
    if (!waitFor([&] { return running.load(); })) return 4;
    if (kit::Thread::backgroundCount() != 1) return 5;
    // A block still queued when the workers stop is let go, with what it holds: here the owner of
    // its own queue. The four workers are kept busy until the shutdown has begun, so the block
    // never runs.
    struct Owner {
        kit::DispatchQueue queue{"qv-owner"};
    };
    std::weak_ptr<Owner> watched;
    std::atomic<int> busy{0};
    for (int i = 0; i < 4; ++i)
        kit::DispatchQueue("qv-busy").async([&] {
            ++busy;
            while (!kit::Thread::isShuttingDown()) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(300ms);
        });
    if (!waitFor([&] { return busy.load() == 4; })) return 8;
    {
        auto owner = std::make_shared<Owner>();
        watched = owner;
        owner->queue.async([owner] {});
    }
    kit::Thread::shutdown();
    if (!stopped || name != "qv-long") return 6;
    if (!watched.expired()) return 9;
    std::atomic<bool> ranLate{false};
    kit::Thread::background("qv-late", [&] { ranLate = true; });
    // A dispatch queue's blocks are dropped once its workers have ended.
    std::atomic<bool> blockRan{false};
    kit::DispatchQueue("late queue").async([&] { blockRan = true; });
    std::this_thread::sleep_for(100ms);
    return ranLate || blockRan ? 7 : 0;
}
}  // namespace

TEST(Thread, BackgroundThreadsAreJoinedAtShutdownAndNothingStartsAfterIt) {
    EXPECT_EXIT(std::exit(shutdownScenario()), ::testing::ExitedWithCode(0), "");
}

// An elastic pool adds a thread whenever every thread is busy, so a task never waits behind a
// slow one, and lets idle threads end; stopping drops what had not begun.
TEST(ThreadPool, ElasticPoolNeverQueuesBehindABusyThreadAndIdleThreadsEnd) {
    kit::ThreadPool pool({.name = "qv-test-pool", .threads = 0, .elastic = true, .idleTimeout = 200ms});
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pool.post([&] {
            ++started;
            while (!release) std::this_thread::sleep_for(1ms);
        }));
    EXPECT_TRUE(waitFor([&] { return started.load() == 3; }));
    EXPECT_EQ(pool.threadCount(), 3u);
    release = true;
    EXPECT_TRUE(waitFor([&] { return pool.threadCount() == 0; }));
    pool.stop();
    bool ran = false;
    EXPECT_FALSE(pool.post([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

// An owner that goes on its own thread (the work held the last reference) does not wait for
// itself.
TEST(Thread, AnOwnerDestroyedOnItsOwnThreadDoesNotJoinItself) {
    struct Owner {
        kit::Thread thread;
    };
    auto owner = std::make_shared<Owner>();
    std::atomic<bool> done{false}, held{false};
    std::weak_ptr<Owner> weak = owner;
    auto* raw = owner.get();
    std::shared_ptr<Owner>* slot = new std::shared_ptr<Owner>(std::move(owner));
    raw->thread = kit::Thread("qv-self", [slot, &done, &held] {
        while (!held) std::this_thread::sleep_for(1ms);
        delete slot;  // the last reference: the owner and its thread object go here
        done = true;
    });
    held = true;
    EXPECT_TRUE(waitFor([&] { return done.load() && weak.expired(); }));
}
