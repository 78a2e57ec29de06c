#include "kit/net/AvahiSession.h"

#include <avahi-common/thread-watch.h>

namespace kit::net::detail {

namespace {
thread_local bool insideAvahiCallback = false;
}

AvahiSession::CallbackScope::CallbackScope() : previous(insideAvahiCallback) { insideAvahiCallback = true; }
AvahiSession::CallbackScope::~CallbackScope() { insideAvahiCallback = previous; }

std::shared_ptr<AvahiSession> AvahiSession::create() {
    std::shared_ptr<AvahiSession> s(new AvahiSession());
    s->poll = avahi_threaded_poll_new();
    if (!s->poll) return s;
    int err = 0;
    // The client calls back with its first state from inside avahi_client_new, on this thread.
    avahi_threaded_poll_lock(s->poll);
    {
        CallbackScope scope;
        s->client = avahi_client_new(avahi_threaded_poll_get(s->poll), AVAHI_CLIENT_NO_FAIL, &clientCallback,
                                     s.get(), &err);
    }
    avahi_threaded_poll_unlock(s->poll);
    if (s->client) avahi_threaded_poll_start(s->poll);
    return s;
}

AvahiSession::~AvahiSession() {
    if (!poll) return;
    avahi_threaded_poll_stop(poll);
    if (client) avahi_client_free(client);  // frees every browser, resolver and entry group left
    avahi_threaded_poll_free(poll);
}

void AvahiSession::clientCallback(AvahiClient* c, AvahiClientState state, void* userdata) {
    CallbackScope scope;
    auto* self = static_cast<AvahiSession*>(userdata);
    self->client = c;
    self->state = state;
    // A listener may remove itself while it is called: walk a copy.
    auto copy = self->listeners;
    for (auto& [id, listener] : copy) listener(c, state);
}

void AvahiSession::locked(const std::function<void(AvahiClient*, bool)>& fn) {
    if (!poll || !client) {
        fn(nullptr, false);
        return;
    }
    if (insideAvahiCallback) {
        fn(client, state == AVAHI_CLIENT_S_RUNNING);
        return;
    }
    avahi_threaded_poll_lock(poll);
    {
        CallbackScope scope;
        fn(client, state == AVAHI_CLIENT_S_RUNNING);
    }
    avahi_threaded_poll_unlock(poll);
}

int AvahiSession::addListener(Listener listener) {
    int id = 0;
    locked([&](AvahiClient*, bool) {
        id = nextListener++;
        listeners[id] = std::move(listener);
    });
    return id;
}

void AvahiSession::removeListener(int id) {
    locked([&](AvahiClient*, bool) { listeners.erase(id); });
}

}  // namespace kit::net::detail
