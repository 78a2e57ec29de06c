#include "kit/foundation/Clock.h"

#include <atomic>

namespace kit {
namespace {
std::atomic<bool> fakeMode{false};
std::atomic<Clock::time_point::rep> fakeTicks{0};
}  // namespace

Clock::time_point Clock::now() {
    if (fakeMode.load(std::memory_order_acquire)) return time_point(duration(fakeTicks.load()));
    return std::chrono::steady_clock::now();
}

bool Clock::isFake() { return fakeMode.load(); }

void Clock::useFakeClock(bool fake) {
    if (fake && !fakeMode) fakeTicks = std::chrono::steady_clock::now().time_since_epoch().count();
    fakeMode = fake;
}

void Clock::setFakeNow(time_point t) { fakeTicks = t.time_since_epoch().count(); }

}  // namespace kit
