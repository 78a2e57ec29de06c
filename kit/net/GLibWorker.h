#pragma once
#include <functional>
#include <string>

#include "kit/foundation/Thread.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace kit::net::detail {

// A named thread with a GLib main context of its own, as gupnp wants its objects: start() runs
// `build` there and waits for its answer, then the context's loop runs until stop(), which runs
// `teardown` there and joins the thread.
class GLibWorker {
public:
    ~GLibWorker() { stop(); }

    // False (with the reason) when `build` failed; the thread has then ended.
    bool start(const char* threadName, std::function<bool(std::string*)> build, std::function<void()> teardown,
               std::string* error);
    void stop();
    bool running() const { return thread.joinable(); }
    GMainContext* context() const { return ctx.get(); }
    // Runs fn on the worker thread, later.
    void invoke(std::function<void()> fn);

    // On the worker: runs its context until `object` (a GObject) is finalised, for at most
    // `seconds`; objects whose last messages are still under way (SSDP goodbyes, unsubscriptions)
    // hold their sockets until then. The reference given is dropped.
    void releaseAndDrain(void* object, double seconds = 5);

private:
    struct ContextRelease {
        void operator()(GMainContext* c) const noexcept;
    };
    struct LoopRelease {
        void operator()(GMainLoop* l) const noexcept;
    };
    void release();  // joins the thread, then frees its context and loop
    // Made by start() before the thread and freed after it is joined, so the thread and stop()
    // never race for them.
    std::unique_ptr<GMainContext, ContextRelease> ctx;
    std::unique_ptr<GMainLoop, LoopRelease> loop;
    kit::Thread thread;
};

}  // namespace kit::net::detail
