#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "kit/foundation/DescriptorWatch.h"
#include "kit/foundation/RunLoop.h"

namespace {
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};
}  // namespace

TEST(DescriptorWatch, CallsBackOnTheMainLoopWhenReadyUntilStopped) {
    auto& loop = kit::RunLoop::main();
    Pipe p;
    int calls = 0;
    kit::DescriptorWatch watch(p.fds[0], kit::DescriptorWatch::Readable, [&](unsigned events) {
        EXPECT_TRUE(events & kit::DescriptorWatch::Readable);
        EXPECT_TRUE(kit::RunLoop::isMainThread());
        char c;
        EXPECT_EQ(::read(p.fds[0], &c, 1), 1);
        return ++calls < 2;
    });
    loop.runPending();
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(::write(p.fds[1], "ab", 2), 2);
    EXPECT_TRUE(loop.runUntil([&] { return calls == 2; }, 5));
    EXPECT_FALSE(watch.isActive());
    ASSERT_EQ(::write(p.fds[1], "c", 1), 1);
    loop.runFor(0.05);
    EXPECT_EQ(calls, 2);
}

TEST(DescriptorWatch, MayBeDestroyedFromItsOwnCallback) {
    auto& loop = kit::RunLoop::main();
    Pipe p;
    std::unique_ptr<kit::DescriptorWatch> watch;
    int calls = 0;
    watch = std::make_unique<kit::DescriptorWatch>(p.fds[1], kit::DescriptorWatch::Writable, [&](unsigned) {
        ++calls;
        watch.reset();
        return true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return calls > 0; }, 5));
    loop.runFor(0.05);
    EXPECT_EQ(calls, 1);
}

TEST(DescriptorWatch, HangUpIsReported) {
    auto& loop = kit::RunLoop::main();
    Pipe p;
    unsigned seen = 0;
    kit::DescriptorWatch watch(p.fds[0], kit::DescriptorWatch::Readable, [&](unsigned events) {
        seen = events;
        return false;
    });
    ::close(p.fds[1]);
    p.fds[1] = -1;
    EXPECT_TRUE(loop.runUntil([&] { return seen != 0; }, 5));
    EXPECT_TRUE(seen & kit::DescriptorWatch::HangUp);
}
