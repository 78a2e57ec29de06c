#include "kit/net/NetServiceBrowser.h"

#include <avahi-client/lookup.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "kit/foundation/RunLoop.h"
#include "kit/net/AvahiSession.h"
#include "kit/net/DNSSDNames.h"

namespace kit::net {

namespace {

struct Event {
    enum Kind { Found, Removed, DaemonLost, Failed } kind;
    int generation = 0;
    int interfaceIndex = 0;
    int protocol = 0;
    std::string name, type, domain;
};

bool sameService(const NetService& s, const Event& e) {
    return s.interfaceIndex() == e.interfaceIndex && s.name() == e.name &&
           s.type() == dnssd::phoneName(e.type) && s.domain() == dnssd::phoneName(e.domain);
}

}  // namespace

struct NetServiceBrowser::Impl {
    std::weak_ptr<NetServiceBrowser> owner;
    std::shared_ptr<detail::AvahiSession> session;
    int listener = 0;

    // Avahi side (under Avahi's lock).
    AvahiServiceBrowser* browser = nullptr;
    bool wanted = false;
    std::string type, domain;
    int generation = 0;

    // Events on their way to the main loop.
    std::mutex m;
    std::deque<Event> events;
    bool drainPosted = false;

    // Main side: what was found, with the protocol each was seen on.
    std::vector<std::pair<std::shared_ptr<NetService>, int>> found;
    int mainGeneration = 0;

    void push(Event e) {
        bool post = false;
        {
            std::lock_guard lock(m);
            events.push_back(std::move(e));
            post = !drainPosted;
            drainPosted = true;
        }
        if (post)
            dispatchMain([weak = owner] {
                if (auto self = weak.lock()) self->deliver();
            });
    }

    // Under Avahi's lock.
    void start(AvahiClient* client) {
        wanted = false;
        if (browser) return;
        browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
                                            domain.empty() ? nullptr : domain.c_str(), AvahiLookupFlags(0),
                                            &browserCallback, this);
        if (!browser) push(Event{Event::Failed, generation});
    }
    void drop() {
        if (browser) avahi_service_browser_free(browser);
        browser = nullptr;
    }

    static void browserCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                                AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                                AvahiLookupResultFlags, void* userdata) {
        detail::AvahiSession::CallbackScope scope;
        auto* self = static_cast<Impl*>(userdata);
        switch (event) {
            case AVAHI_BROWSER_NEW:
            case AVAHI_BROWSER_REMOVE:
                self->push(Event{event == AVAHI_BROWSER_NEW ? Event::Found : Event::Removed, self->generation,
                                 interface, protocol, name ? name : "", type ? type : "", domain ? domain : ""});
                break;
            case AVAHI_BROWSER_FAILURE:
                self->drop();
                self->push(Event{Event::Failed, self->generation});
                break;
            default:
                break;
        }
    }

    void clientStateChanged(AvahiClient* c, AvahiClientState state) {
        if (state == AVAHI_CLIENT_S_RUNNING) {
            if (wanted) start(c);
        } else if (state == AVAHI_CLIENT_CONNECTING || state == AVAHI_CLIENT_FAILURE) {
            if (browser) {
                drop();
                wanted = true;
                push(Event{Event::DaemonLost, generation});
            }
        }
    }
};

std::shared_ptr<NetServiceBrowser> NetServiceBrowser::create() {
    std::shared_ptr<NetServiceBrowser> b(new NetServiceBrowser());
    b->d = std::make_shared<Impl>();
    b->d->owner = b;
    return b;
}

NetServiceBrowser::~NetServiceBrowser() {
    if (!d->session) return;
    Impl* impl = d.get();
    d->session->removeListener(d->listener);
    d->session->locked([impl](AvahiClient*, bool) {
        impl->wanted = false;
        impl->drop();
    });
}

void NetServiceBrowser::searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) {
    if (searching) stop();
    if (!d->session) {
        d->session = detail::AvahiSession::create();
        Impl* impl = d.get();
        d->listener = d->session->addListener([impl](AvahiClient* c, AvahiClientState s) { impl->clientStateChanged(c, s); });
    }
    searching = true;
    d->found.clear();
    Impl* impl = d.get();
    d->session->locked([impl, &type, &domain](AvahiClient* c, bool running) {
        ++impl->generation;
        impl->type = dnssd::avahiName(type);
        impl->domain = dnssd::avahiName(domain);
        impl->mainGeneration = impl->generation;
        if (running)
            impl->start(c);
        else
            impl->wanted = true;
    });
    if (auto del = delegate()) del->netServiceBrowserWillSearch(*this);
}

void NetServiceBrowser::stop() {
    if (!searching) return;
    searching = false;
    Impl* impl = d.get();
    d->session->locked([impl](AvahiClient*, bool) {
        ++impl->generation;
        impl->wanted = false;
        impl->drop();
    });
    d->found.clear();
    if (auto del = delegate()) del->netServiceBrowserDidStopSearch(*this);
}

std::vector<std::shared_ptr<NetService>> NetServiceBrowser::services() const {
    std::vector<std::shared_ptr<NetService>> out;
    for (auto& [s, protocol] : d->found) out.push_back(s);
    return out;
}

void NetServiceBrowser::deliver() {
    std::deque<Event> batch;
    {
        std::lock_guard lock(d->m);
        batch.swap(d->events);
        d->drainPosted = false;
    }
    // Only the current search's events count; the last one delivered ends the batch.
    std::vector<Event> current;
    for (auto& e : batch)
        if (searching && e.generation == d->mainGeneration) current.push_back(std::move(e));

    // Turn each event into the calls it makes.
    struct Call {
        bool found;
        std::shared_ptr<NetService> service;
    };
    std::vector<Call> calls;
    bool failed = false;
    for (auto& e : current) {
        switch (e.kind) {
            case Event::Found: {
                auto it = std::find_if(d->found.begin(), d->found.end(), [&](auto& f) {
                    return f.second == e.protocol && sameService(*f.first, e);
                });
                if (it != d->found.end()) break;
                auto s = NetService::found(d->session, e.interfaceIndex, e.protocol, e.name, e.type, e.domain);
                d->found.emplace_back(s, e.protocol);
                calls.push_back({true, s});
                break;
            }
            case Event::Removed: {
                auto it = std::find_if(d->found.begin(), d->found.end(), [&](auto& f) {
                    return f.second == e.protocol && sameService(*f.first, e);
                });
                if (it == d->found.end()) break;
                calls.push_back({false, it->first});
                d->found.erase(it);
                break;
            }
            case Event::DaemonLost:
                for (auto& f : d->found) calls.push_back({false, f.first});
                d->found.clear();
                break;
            case Event::Failed:
                failed = true;
                break;
        }
    }
    auto self = shared_from_this();  // a delegate may let the browser go while it is told
    for (std::size_t i = 0; i < calls.size(); ++i) {
        auto del = delegate();
        if (!del) break;
        bool more = i + 1 < calls.size();
        if (calls[i].found)
            del->netServiceBrowserDidFindServiceMoreComing(*this, calls[i].service, more);
        else
            del->netServiceBrowserDidRemoveServiceMoreComing(*this, calls[i].service, more);
    }
    if (failed && searching) {
        searching = false;
        auto err = Value::dictionary();
        err[NetServicesErrorCode] = Value(static_cast<long long>(NetServicesUnknownError));
        err[NetServicesErrorDomain] = Value(10LL);
        if (auto del = delegate()) del->netServiceBrowserDidNotSearch(*this, err);
    }
}

}  // namespace kit::net
