#include "kit/net/NetService.h"

#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/strlst.h>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/net/AvahiSession.h"
#include "kit/net/DNSSDNames.h"

namespace kit::net {

namespace {

// The two lookups of one resolution: IPv4 first in importance, IPv6 as well.
constexpr int kLookups = 2;
constexpr AvahiProtocol kLookupProtocol[kLookups] = {AVAHI_PROTO_INET, AVAHI_PROTO_INET6};

Value errorDictionary(int code) {
    auto d = Value::dictionary();
    d[NetServicesErrorCode] = Value(static_cast<long long>(code));
    d[NetServicesErrorDomain] = Value(10LL);
    return d;
}

std::string wireTXT(AvahiStringList* txt) {
    std::size_t size = avahi_string_list_serialize(txt, nullptr, 0);
    std::string out(size, '\0');
    avahi_string_list_serialize(txt, out.data(), out.size());
    if (out.empty()) out.assign(1, '\0');
    return out;
}

}  // namespace

// What a resolver's callback needs, owned by the service's Impl; the callback runs on Avahi's
// thread and only posts its result to the main loop.
struct ResolveCall {
    std::weak_ptr<NetService> service;
    int generation = 0;
    int lookup = 0;
    AvahiServiceResolver* resolver = nullptr;
};

struct NetService::Impl {
    std::shared_ptr<detail::AvahiSession> session;
    int listener = 0;
    // Avahi side (under Avahi's lock): the running lookups.
    ResolveCall calls[kLookups];
    bool wanted = false;  // a resolution waits for the client to run
    // Main side.
    bool resolving = false;
    int generation = 0;
    bool done[kLookups] = {false, false};
    bool ok[kLookups] = {false, false};
    std::optional<ServiceAddress> address[kLookups];
    std::shared_ptr<Timer> timeout;

    // Under Avahi's lock.
    void startLookups(NetService& s, AvahiClient* client) {
        wanted = false;
        for (int i = 0; i < kLookups; ++i) {
            if (calls[i].resolver) continue;
            calls[i].resolver = avahi_service_resolver_new(
                client, s.ifIndex > 0 ? s.ifIndex : AVAHI_IF_UNSPEC,
                s.protocol >= 0 ? AvahiProtocol(s.protocol) : AVAHI_PROTO_UNSPEC, s.serviceName.c_str(),
                dnssd::avahiName(s.serviceType).c_str(), dnssd::avahiName(s.serviceDomain).c_str(),
                kLookupProtocol[i], AvahiLookupFlags(0), &resolverCallback, &calls[i]);
            if (!calls[i].resolver) post(calls[i], false, {}, -1, {}, {});
        }
    }
    void dropLookups() {
        for (auto& c : calls)
            if (c.resolver) {
                avahi_service_resolver_free(c.resolver);
                c.resolver = nullptr;
            }
    }

    static void post(const ResolveCall& call, bool ok, std::optional<std::string> hostName, int port,
                     std::optional<ServiceAddress> address, std::optional<std::string> txt) {
        dispatchMain([weak = call.service, gen = call.generation, lookup = call.lookup, ok, hostName, port, address,
                      txt] {
            if (auto self = weak.lock()) self->resolved(gen, lookup, ok, hostName, port, address, txt);
        });
    }

    static void resolverCallback(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                                 const char*, const char*, const char*, const char* hostName, const AvahiAddress* a,
                                 std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* userdata) {
        detail::AvahiSession::CallbackScope scope;
        auto* call = static_cast<ResolveCall*>(userdata);
        if (event == AVAHI_RESOLVER_FOUND && a) {
            char text[AVAHI_ADDRESS_STR_MAX] = {0};
            avahi_address_snprint(text, sizeof text, a);
            ServiceAddress address{a->proto == AVAHI_PROTO_INET6, text, port};
            std::string host = hostName ? hostName : "";
            if (!host.empty() && host.back() != '.') host += '.';
            post(*call, true, host, port, address, wireTXT(txt));
        } else {
            post(*call, false, {}, -1, {}, {});
        }
        // One answer per lookup: the resolver is done.
        avahi_service_resolver_free(r);
        call->resolver = nullptr;
    }
};

std::shared_ptr<NetService> NetService::initWithDomainTypeName(std::string domain, std::string type, std::string name) {
    std::shared_ptr<NetService> s(new NetService());
    s->serviceDomain = dnssd::phoneName(domain.empty() ? "local." : domain);
    s->serviceType = dnssd::phoneName(type);
    s->serviceName = std::move(name);
    s->d = std::make_unique<Impl>();
    return s;
}

std::shared_ptr<NetService> NetService::found(std::shared_ptr<detail::AvahiSession> session, int interfaceIndex,
                                               int protocol, std::string name, std::string type, std::string domain) {
    auto s = initWithDomainTypeName(std::move(domain), std::move(type), std::move(name));
    s->ifIndex = interfaceIndex;
    s->protocol = protocol;
    s->d->session = std::move(session);
    return s;
}

std::shared_ptr<NetService> NetService::duplicate() const {
    auto s = initWithDomainTypeName(serviceDomain, serviceType, serviceName);
    s->ifIndex = ifIndex;
    s->protocol = protocol;
    s->d->session = d->session;
    return s;
}

bool NetService::isSameService(const NetService& other) const {
    return ifIndex == other.ifIndex && protocol == other.protocol && serviceName == other.serviceName &&
           serviceType == other.serviceType && serviceDomain == other.serviceDomain;
}

NetService::~NetService() {
    if (d->timeout) d->timeout->invalidate();
    if (!d->session) return;
    Impl* impl = d.get();
    if (d->listener) d->session->removeListener(d->listener);
    d->session->locked([impl](AvahiClient*, bool) { impl->dropLookups(); });
}

bool NetService::isResolving() const { return d->resolving; }

void NetService::resolveWithTimeout(double seconds) {
    if (d->resolving) stop();
    d->resolving = true;
    ++d->generation;
    for (int i = 0; i < kLookups; ++i) {
        d->done[i] = d->ok[i] = false;
        d->address[i].reset();
    }
    if (auto del = delegate()) del->netServiceWillResolve(*this);
    if (!d->session) d->session = detail::AvahiSession::create();
    Impl* impl = d.get();
    auto weakSelf = weak_from_this();
    if (!d->listener) {
        // The daemon may come later or go away and come back: the lookups follow the client.
        d->listener = d->session->addListener([impl, weakSelf](AvahiClient* c, AvahiClientState state) {
            if (state == AVAHI_CLIENT_S_RUNNING) {
                if (impl->wanted) {
                    if (auto self = weakSelf.lock()) impl->startLookups(*self, c);
                }
            } else if (state == AVAHI_CLIENT_CONNECTING || state == AVAHI_CLIENT_FAILURE) {
                bool running = false;
                for (auto& call : impl->calls) running = running || call.resolver;
                impl->dropLookups();
                if (running) impl->wanted = true;
            }
        });
    }
    d->session->locked([this, impl, weakSelf](AvahiClient* c, bool running) {
        for (int i = 0; i < kLookups; ++i) impl->calls[i] = ResolveCall{weakSelf, impl->generation, i, nullptr};
        if (running)
            impl->startLookups(*this, c);
        else
            impl->wanted = true;
    });
    if (seconds > 0) {
        d->timeout = Timer::scheduled(seconds, false, [weak = weakSelf, gen = d->generation](Timer&) {
            auto self = weak.lock();
            if (self && self->d->resolving && self->d->generation == gen) self->failResolution(NetServicesTimeoutError);
        });
    }
}

void NetService::stop() {
    bool was = d->resolving;
    d->resolving = false;
    ++d->generation;
    if (d->timeout) d->timeout->invalidate();
    d->timeout.reset();
    if (d->session) {
        Impl* impl = d.get();
        d->session->locked([impl](AvahiClient*, bool) {
            impl->wanted = false;
            impl->dropLookups();
        });
    }
    if (was)
        if (auto del = delegate()) del->netServiceDidStop(*this);
}

void NetService::resolved(int generation, int lookup, bool ok, std::optional<std::string> hostName, int port,
                          std::optional<ServiceAddress> address, std::optional<std::string> txt) {
    if (!d->resolving || generation != d->generation) return;
    d->done[lookup] = true;
    d->ok[lookup] = ok;
    if (ok) {
        d->address[lookup] = address;
        if (hostName) host = hostName;
        servicePort = port;
        if (txt) txtData = txt;
    }
    const bool v4Done = d->done[0], v4Ok = d->ok[0], v6Done = d->done[1], v6Ok = d->ok[1];
    if (v4Ok || (v6Ok && v4Done))
        finishResolution();
    else if (v4Done && v6Done)
        failResolution(NetServicesNotFoundError);
}

void NetService::finishResolution() {
    auto keep = shared_from_this();  // the delegate may let the service go
    addressList.clear();
    for (auto& a : d->address)
        if (a) addressList.push_back(*a);
    d->resolving = false;
    ++d->generation;
    if (d->timeout) d->timeout->invalidate();
    d->timeout.reset();
    Impl* impl = d.get();
    d->session->locked([impl](AvahiClient*, bool) {
        impl->wanted = false;
        impl->dropLookups();
    });
    if (auto del = delegate()) del->netServiceDidResolveAddress(*this);
}

void NetService::failResolution(int code) {
    auto keep = shared_from_this();
    d->resolving = false;
    ++d->generation;
    if (d->timeout) d->timeout->invalidate();
    d->timeout.reset();
    Impl* impl = d.get();
    if (d->session)
        d->session->locked([impl](AvahiClient*, bool) {
            impl->wanted = false;
            impl->dropLookups();
        });
    if (auto del = delegate()) del->netServiceDidNotResolve(*this, errorDictionary(code));
}

int NetService::localizedCaseInsensitiveCompareByName(const NetService& other) const {
    return text::compareLocalizedCaseInsensitive(serviceName, other.serviceName);
}

std::string NetService::dataFromTXTRecordDictionary(const std::vector<std::pair<std::string, std::string>>& pairs) {
    AvahiStringList* l = nullptr;
    for (auto& [key, value] : pairs) l = avahi_string_list_add_pair(l, key.c_str(), value.c_str());
    auto out = wireTXT(l);
    avahi_string_list_free(l);
    return out;
}

}  // namespace kit::net
