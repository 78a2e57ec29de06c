#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <avahi-client/client.h>

struct AvahiThreadedPoll;

namespace kit::net::detail {

// One connection to the Avahi daemon, on Avahi's threaded poll: the plumbing that publishing,
// browsing and resolving share. The client waits for a daemon that is missing or restarts
// (AVAHI_CLIENT_NO_FAIL); every Avahi object made from it is dropped when the daemon goes and made
// again by its owner when the client runs again.
//
// Avahi's callbacks run on its own thread with its lock held. Listeners and every use of the
// client happen there or inside locked(), never elsewhere.
class AvahiSession {
public:
    // state: the client's new state; the client pointer is the live one (also during its creation).
    using Listener = std::function<void(AvahiClient* client, AvahiClientState state)>;

    static std::shared_ptr<AvahiSession> create();
    ~AvahiSession();
    AvahiSession(const AvahiSession&) = delete;
    AvahiSession& operator=(const AvahiSession&) = delete;

    // Runs fn with Avahi's lock held (directly when already on Avahi's thread inside a callback).
    // client is null when there is no client at all; running tells whether it may be used now.
    void locked(const std::function<void(AvahiClient* client, bool running)>& fn);

    // A listener hears every later state change, on Avahi's thread. Returns its number.
    int addListener(Listener listener);
    void removeListener(int id);

    // Marks the calling code as running inside one of Avahi's callbacks (so locked() does not
    // take the lock again). Every callback of ours into Avahi objects opens one of these.
    class CallbackScope {
    public:
        CallbackScope();
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        bool previous;
    };

private:
    AvahiSession() = default;
    static void clientCallback(AvahiClient* c, AvahiClientState state, void* userdata);

    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiClientState state = AVAHI_CLIENT_CONNECTING;
    std::map<int, Listener> listeners;  // used under Avahi's lock only
    int nextListener = 1;
};

}  // namespace kit::net::detail
