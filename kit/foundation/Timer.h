#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Clock.h"

namespace kit {

// A timer on the main run loop. The loop keeps a scheduled timer alive until it is invalidated
// or (for a one-shot timer) has fired, like the phone's timers.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Callback fn);

    void invalidate();
    bool isValid() const { return valid; }
    double timeInterval() const { return interval; }
    Clock::time_point fireDate() const { return due; }
    // Fires now (the callback runs; a one-shot timer becomes invalid).
    void fire();

    // Used by the run loop.
    void fireFromLoop();
    std::uint64_t sequence() const { return seq; }

    // Delayed calls bound to a target (the phone's performSelector:afterDelay:).
    const void* target = nullptr;
    std::string key;
    std::weak_ptr<void> guard;
    bool guarded = false;

private:
    Timer() = default;
    double interval = 0;
    bool repeats = false;
    bool valid = true;
    Clock::time_point due{};
    std::uint64_t seq = 0;
    Callback callback;
    friend class RunLoop;
};

// Runs fn after a delay on the main loop, unless cancelled first. `key` names the kind of call
// so that one kind can be cancelled without the others.
std::shared_ptr<Timer> performAfterDelay(const void* target, std::string key, double seconds,
                                         std::function<void()> fn);
// The same, but never runs once the guarded object is gone.
template <class T>
std::shared_ptr<Timer> performAfterDelay(const std::shared_ptr<T>& target, std::string key, double seconds,
                                         std::function<void()> fn);
// Cancels every pending delayed call of the target, or only those with this key.
void cancelPreviousPerformRequests(const void* target);
void cancelPreviousPerformRequests(const void* target, std::string_view key);
// How many delayed calls of the target are pending (tests).
int pendingPerformRequests(const void* target, std::string_view key = {});

std::shared_ptr<Timer> performAfterDelayGuarded(std::weak_ptr<void> guard, const void* target, std::string key,
                                                double seconds, std::function<void()> fn);

template <class T>
std::shared_ptr<Timer> performAfterDelay(const std::shared_ptr<T>& target, std::string key, double seconds,
                                         std::function<void()> fn) {
    return performAfterDelayGuarded(std::weak_ptr<void>(target), target.get(), std::move(key), seconds,
                                    std::move(fn));
}

}  // namespace kit
