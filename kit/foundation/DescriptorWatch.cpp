#include "kit/foundation/DescriptorWatch.h"

#include <glib-unix.h>
#include <glib.h>

#include "kit/foundation/RunLoop.h"

namespace kit {

struct DescriptorWatch::State {
    GSource* source = nullptr;
    Callback callback;
};

namespace {

unsigned toEvents(GIOCondition c) {
    unsigned e = 0;
    if (c & (G_IO_IN | G_IO_PRI)) e |= DescriptorWatch::Readable;
    if (c & G_IO_OUT) e |= DescriptorWatch::Writable;
    if (c & (G_IO_ERR | G_IO_NVAL)) e |= DescriptorWatch::Error;
    if (c & G_IO_HUP) e |= DescriptorWatch::HangUp;
    return e;
}

GIOCondition toCondition(unsigned e) {
    unsigned c = G_IO_ERR | G_IO_HUP | G_IO_NVAL;
    if (e & DescriptorWatch::Readable) c |= G_IO_IN | G_IO_PRI;
    if (e & DescriptorWatch::Writable) c |= G_IO_OUT;
    return static_cast<GIOCondition>(c);
}

gboolean dispatch(gint, GIOCondition condition, gpointer data) {
    // The state outlives this call even when the callback destroys its watch.
    auto state = *static_cast<std::shared_ptr<DescriptorWatch::State>*>(data);
    if (!state->callback) return G_SOURCE_REMOVE;
    auto callback = state->callback;
    if (callback(toEvents(condition))) return G_SOURCE_CONTINUE;
    // Stopped by its own answer: the source goes when this returns.
    if (state->source) {
        g_source_unref(state->source);
        state->source = nullptr;
    }
    state->callback = nullptr;
    return G_SOURCE_REMOVE;
}

void release(gpointer data) { delete static_cast<std::shared_ptr<DescriptorWatch::State>*>(data); }

}  // namespace

DescriptorWatch::DescriptorWatch(int fd, unsigned events, Callback callback) : state(std::make_shared<State>()) {
    state->callback = std::move(callback);
    state->source = g_unix_fd_source_new(fd, toCondition(events));
    g_source_set_callback(state->source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(dispatch)),
                          new std::shared_ptr<State>(state), release);
    g_source_attach(state->source, RunLoop::main().context());
}

DescriptorWatch::~DescriptorWatch() { cancel(); }

void DescriptorWatch::cancel() {
    if (!state) return;
    if (state->source) {
        g_source_destroy(state->source);
        g_source_unref(state->source);
        state->source = nullptr;
    }
    state->callback = nullptr;
}

bool DescriptorWatch::isActive() const { return state && state->source; }

}  // namespace kit
