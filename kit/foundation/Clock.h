#pragma once
#include <chrono>

namespace kit {

// The time every timer, delayed call and run-loop time-out of the app is measured by.
// Tests switch it to a fake clock that moves only when told (RunLoop::advance), so a
// 30-second timer is tested without waiting 30 seconds.
class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    static time_point now();
    static bool isFake();
    static void useFakeClock(bool fake);
    // Moves the fake clock forward; does not fire anything (RunLoop::advance does).
    static void setFakeNow(time_point t);

    static duration seconds(double s) {
        return std::chrono::duration_cast<duration>(std::chrono::duration<double>(s));
    }
};

}  // namespace kit
