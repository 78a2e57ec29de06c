#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kit/foundation/Clock.h"

typedef struct _GMainContext GMainContext;

namespace kit {

class Timer;

// The main loop: a GLib main context owned by the main thread. Screens, timers, delayed calls
// and notifications all run here. Loops nest: run() inside a handler runs a nested loop that
// the innermost quit() ends.
class RunLoop {
public:
    // The first call makes the calling thread the main thread.
    static RunLoop& main();
    static bool isMainThread();

    GMainContext* context() const;

    void run();
    void quit();
    // Runs until done() is true or the time-out (real seconds) passes; returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Runs for this many seconds of the app's clock (real, or fake and then advanced).
    void runFor(double seconds);
    // Dispatches everything that is ready now, without waiting.
    void runPending();
    // With the fake clock: moves time forward step by step, firing every timer that falls due
    // on the way, in order; each step also runs what became ready.
    void advance(double seconds);

    // Timers scheduled on this loop (used by Timer).
    void addTimer(const std::shared_ptr<Timer>& timer);
    void removeTimer(Timer* timer);
    // Seconds until the earliest timer, or a negative number for none (tests and the presenter).
    double secondsToNextTimer() const;

    // Runs handler on this loop each time the process receives the signal, instead of the signal's
    // default action, for as long as the process runs. Only SIGHUP, SIGINT, SIGTERM, SIGUSR1,
    // SIGUSR2 and SIGWINCH can be watched; false for any other.
    bool onSignal(int signal, std::function<void()> handler);

    // Called by dispatchMain from any thread.
    void post(std::function<void()> fn);

    struct Impl;

private:
    RunLoop();
    ~RunLoop();
    std::unique_ptr<Impl> d;
};

// Runs fn on the main thread, later, in the order posted; safe from any thread.
void dispatchMain(std::function<void()> fn);
// Runs fn on the main thread and waits for it; runs inline when already on the main thread.
void dispatchMainSync(const std::function<void()>& fn);

}  // namespace kit
