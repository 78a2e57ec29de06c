#include "kit/foundation/Timer.h"

#include <vector>

#include "kit/foundation/RunLoop.h"

namespace kit {

namespace {
// Pending delayed calls by target, so that they can be cancelled by target and key.
std::vector<std::weak_ptr<Timer>>& delayed() {
    static auto* list = new std::vector<std::weak_ptr<Timer>>();
    return *list;
}
void pruneDelayed() {
    auto& l = delayed();
    std::erase_if(l, [](const std::weak_ptr<Timer>& w) {
        auto t = w.lock();
        return !t || !t->isValid();
    });
}
}  // namespace

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, Callback fn) {
    std::shared_ptr<Timer> t(new Timer());
    t->interval = intervalSeconds < 0 ? 0 : intervalSeconds;
    t->repeats = repeats;
    t->callback = std::move(fn);
    t->due = Clock::now() + Clock::seconds(t->interval);
    if (RunLoop::isMainThread()) {
        RunLoop::main().addTimer(t);
    } else {
        dispatchMain([t] {
            if (t->valid) RunLoop::main().addTimer(t);
        });
    }
    return t;
}

void Timer::invalidate() {
    if (!valid) return;
    valid = false;
    RunLoop::main().removeTimer(this);
    callback = nullptr;  // releases what the callback holds, as the phone's timers release their target
}

void Timer::fire() {
    if (!valid) return;
    auto self = shared_from_this();
    auto cb = callback;
    if (!repeats) invalidate();
    if (cb) cb(*this);
}

void Timer::fireFromLoop() {
    if (!valid) return;
    if (guarded && guard.expired()) {
        invalidate();
        return;
    }
    fire();
}

std::shared_ptr<Timer> performAfterDelayGuarded(std::weak_ptr<void> guard, const void* target, std::string key,
                                                double seconds, std::function<void()> fn) {
    pruneDelayed();
    auto t = Timer::scheduled(seconds, false, [fn = std::move(fn)](Timer&) { fn(); });
    t->target = target;
    t->key = std::move(key);
    t->guard = std::move(guard);
    t->guarded = true;
    delayed().push_back(t);
    return t;
}

std::shared_ptr<Timer> performAfterDelay(const void* target, std::string key, double seconds,
                                         std::function<void()> fn) {
    pruneDelayed();
    auto t = Timer::scheduled(seconds, false, [fn = std::move(fn)](Timer&) { fn(); });
    t->target = target;
    t->key = std::move(key);
    delayed().push_back(t);
    return t;
}

static void cancelMatching(const void* target, const std::string_view* key) {
    std::vector<std::shared_ptr<Timer>> hits;
    for (auto& w : delayed())
        if (auto t = w.lock(); t && t->target == target && (!key || t->key == *key)) hits.push_back(t);
    for (auto& t : hits) t->invalidate();
    pruneDelayed();
}

void cancelPreviousPerformRequests(const void* target) { cancelMatching(target, nullptr); }

void cancelPreviousPerformRequests(const void* target, std::string_view key) { cancelMatching(target, &key); }

int pendingPerformRequests(const void* target, std::string_view key) {
    pruneDelayed();
    int n = 0;
    for (auto& w : delayed())
        if (auto t = w.lock(); t && t->target == target && (key.empty() || t->key == key)) ++n;
    return n;
}

}  // namespace kit
