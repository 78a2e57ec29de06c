#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"

// Work for a screen whose result is used on the main loop: done at once when it is known to be
// quick, else on a thread of its own so that the main loop keeps answering (a long playlist, a
// large subtitle file). Only the latest request is answered: a new request, cancel() or the end
// of the owner drops the answer of an earlier one. The work itself must not touch the screen.
class LatestWork {
public:
    LatestWork() : latest(std::make_shared<std::uint64_t>(0)) {}
    LatestWork(const LatestWork&) = delete;
    LatestWork& operator=(const LatestWork&) = delete;

    // `done` gets the result: before run returns (true) or later on the main loop (false).
    template <class Result>
    bool run(bool atOnce, std::function<Result()> work, std::function<void(Result)> done) {
        const std::uint64_t request = ++*latest;
        if (atOnce) {
            running = false;
            done(work());
            return true;
        }
        running = true;
        std::weak_ptr<std::uint64_t> answered = latest;
        kit::Thread::background("qv-screen-work", [this, answered, request, work = std::move(work), done = std::move(done)]() mutable {
            Result result = work();
            kit::dispatchMain([this, answered, request, result = std::move(result), done = std::move(done)]() mutable {
                // The owner is still there (its counter is alive) and waits for this answer.
                auto current = answered.lock();
                if (!current || *current != request) return;
                running = false;
                done(std::move(result));
            });
        });
        return false;
    }

    void cancel() {
        ++*latest;
        running = false;
    }
    bool isRunning() const { return running; }

private:
    std::shared_ptr<std::uint64_t> latest;  // the number of the request that is answered
    bool running = false;
};
