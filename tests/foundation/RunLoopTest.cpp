#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/Timer.h"
#include "tests/support/TempDir.h"

using kit::RunLoop;

TEST(RunLoop, TimersFireInDueOrderWithTheFakeClock) {
    qvtest::TestHome env(/*fakeClock=*/true);
    std::vector<std::string> fired;
    auto c = kit::Timer::scheduled(3.0, false, [&](kit::Timer&) { fired.push_back("c"); });
    auto a = kit::Timer::scheduled(1.0, false, [&](kit::Timer&) { fired.push_back("a"); });
    auto b = kit::Timer::scheduled(2.0, false, [&](kit::Timer&) { fired.push_back("b"); });
    auto a2 = kit::Timer::scheduled(1.0, false, [&](kit::Timer&) { fired.push_back("a2"); });
    RunLoop::main().advance(1.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "a2"}));
    EXPECT_FALSE(a->isValid());
    RunLoop::main().advance(30);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "a2", "b", "c"}));
}

TEST(RunLoop, RepeatingTimerFiresOncePerIntervalUntilInvalidated) {
    qvtest::TestHome env(true);
    int count = 0;
    auto t = kit::Timer::scheduled(1.0, true, [&](kit::Timer& self) {
        if (++count == 5) self.invalidate();
    });
    RunLoop::main().advance(3.5);
    EXPECT_EQ(count, 3);
    RunLoop::main().advance(100);
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(t->isValid());
}

TEST(RunLoop, DelayedCallsAreCancelledByTargetAndByKey) {
    qvtest::TestHome env(true);
    int target = 0, other = 0;
    std::vector<std::string> ran;
    kit::performAfterDelay(&target, "hideHUD", 2, [&] { ran.push_back("hide"); });
    kit::performAfterDelay(&target, "handOff", 1, [&] { ran.push_back("handOff"); });
    kit::performAfterDelay(&other, "hideHUD", 2, [&] { ran.push_back("other"); });
    EXPECT_EQ(kit::pendingPerformRequests(&target), 2);
    kit::cancelPreviousPerformRequests(&target, "hideHUD");
    RunLoop::main().advance(5);
    EXPECT_EQ(ran, (std::vector<std::string>{"handOff", "other"}));

    ran.clear();
    kit::performAfterDelay(&target, "a", 1, [&] { ran.push_back("a"); });
    kit::performAfterDelay(&target, "b", 1, [&] { ran.push_back("b"); });
    kit::cancelPreviousPerformRequests(&target);
    RunLoop::main().advance(5);
    EXPECT_TRUE(ran.empty());
}

TEST(RunLoop, GuardedDelayedCallNeverReachesAGoneObject) {
    qvtest::TestHome env(true);
    bool ran = false;
    auto screen = std::make_shared<int>(1);
    kit::performAfterDelay(screen, "late", 1, [&] { ran = true; });
    screen.reset();
    RunLoop::main().advance(2);
    EXPECT_FALSE(ran);
}

TEST(RunLoop, PostsFromOtherThreadsRunOnTheMainThreadInOrder) {
    qvtest::TestHome env;
    std::vector<int> seen;
    std::atomic<bool> allMain{true};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            kit::dispatchMain([&, i] {
                if (!RunLoop::isMainThread()) allMain = false;
                seen.push_back(i);
            });
    });
    worker.join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 100; }, 5));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allMain);
}

TEST(RunLoop, SyncDispatchRunsInlineOnTheMainThreadAndWaitsFromOthers) {
    qvtest::TestHome env;
    bool inlineRan = false;
    kit::dispatchMainSync([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);  // no deadlock, no loop needed

    std::atomic<int> value{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        kit::dispatchMainSync([&] { value = 42; });
        done = value == 42;  // the call has run before dispatchMainSync returned
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
    worker.join();
}

TEST(RunLoop, NestedRunIsEndedByTheInnermostQuit) {
    qvtest::TestHome env(true);
    std::vector<std::string> order;
    kit::Timer::scheduled(0, false, [&](kit::Timer&) {
        order.push_back("outer-start");
        kit::Timer::scheduled(0, false, [&](kit::Timer&) {
            order.push_back("inner-quit");
            RunLoop::main().quit();
        });
        RunLoop::main().run();  // nested, as a screen waiting for a listing does
        order.push_back("outer-after-nested");
        RunLoop::main().quit();
    });
    RunLoop::main().run();
    EXPECT_EQ(order, (std::vector<std::string>{"outer-start", "inner-quit", "outer-after-nested"}));
}

TEST(RunLoop, SignalsReachTheirHandlerOnTheLoopEachTime) {
    std::vector<bool> onMainThread;
    ASSERT_TRUE(RunLoop::main().onSignal(SIGUSR2, [&] { onMainThread.push_back(RunLoop::isMainThread()); }));
    for (int i = 1; i <= 2; ++i) {
        // Sent from another thread: the handler still runs on the loop, and the process lives on.
        std::thread([] { ::kill(::getpid(), SIGUSR2); }).join();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return onMainThread.size() == static_cast<std::size_t>(i); }, 30));
    }
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
    for (int signal : {SIGKILL, SIGSEGV, SIGCHLD, 0, 999}) EXPECT_FALSE(RunLoop::main().onSignal(signal, [] {})) << signal;
}

TEST(OperationQueue, RunsOneAtATimeInOrderAndCancelsWaitingWork) {
    kit::OperationQueue q;
    std::atomic<int> running{0}, maxRunning{0};
    std::vector<int> order;
    std::mutex m;
    q.setSuspended(true);
    std::vector<std::shared_ptr<kit::Operation>> ops;
    for (int i = 0; i < 6; ++i)
        ops.push_back(q.addOperation([&, i](const kit::Operation&) {
            int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                std::lock_guard l(m);
                order.push_back(i);
            }
            --running;
        }));
    ops[4]->cancel();
    q.setSuspended(false);
    q.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(maxRunning, 1);
    EXPECT_TRUE(ops[4]->isFinished());
    EXPECT_EQ(q.operationCount(), 0u);
}
