#include "kit/net/GLibWorker.h"

#include <glib-object.h>

#include <future>

namespace kit::net::detail {

void GLibWorker::ContextRelease::operator()(GMainContext* c) const noexcept { g_main_context_unref(c); }
void GLibWorker::LoopRelease::operator()(GMainLoop* l) const noexcept { g_main_loop_unref(l); }

bool GLibWorker::start(const char* threadName, std::function<bool(std::string*)> build,
                       std::function<void()> teardown, std::string* error) {
    if (running()) return true;
    ctx.reset(g_main_context_new());
    loop.reset(g_main_loop_new(ctx.get(), FALSE));
    std::promise<std::pair<bool, std::string>> started;
    auto result = started.get_future();
    thread = kit::Thread(threadName, [this, &started, build = std::move(build), teardown = std::move(teardown)] {
        g_main_context_push_thread_default(ctx.get());
        std::string why;
        bool ok = build(&why);
        started.set_value({ok, why});
        if (ok) g_main_loop_run(loop.get());
        teardown();
        while (g_main_context_iteration(ctx.get(), FALSE)) {
        }
        g_main_context_pop_thread_default(ctx.get());
    });
    auto [ok, why] = result.get();
    if (!ok) {
        release();
        if (error) *error = why;
    }
    return ok;
}

void GLibWorker::stop() {
    if (!thread.joinable()) return;
    g_main_context_invoke(
        ctx.get(),
        [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        },
        loop.get());
    release();
}

void GLibWorker::release() {
    thread.join();
    loop.reset();
    ctx.reset();
}

void GLibWorker::invoke(std::function<void()> fn) {
    if (!ctx) return;
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        ctx.get(), G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GLibWorker::releaseAndDrain(void* object, double seconds) {
    if (!object) return;
    gpointer gone = object;
    g_object_add_weak_pointer(G_OBJECT(object), &gone);
    g_object_unref(object);
    auto deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_TIME_SPAN_SECOND);
    while (gone && g_get_monotonic_time() < deadline) {
        // Wakes the blocking iteration at least every 50 ms.
        GSource* tick = g_timeout_source_new(50);
        g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, ctx.get());
        g_main_context_iteration(ctx.get(), TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    if (gone) g_object_remove_weak_pointer(G_OBJECT(gone), &gone);
}

}  // namespace kit::net::detail
