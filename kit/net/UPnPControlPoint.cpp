#include "kit/net/UPnPControlPoint.h"

#include <libgupnp/gupnp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

#include "kit/foundation/Handle.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/XMLParser.h"
#include "kit/net/GLibWorker.h"
#include "kit/net/InterfaceAddresses.h"

namespace kit::net {

namespace {

// "urn:...:AVTransport:1" -> ("urn:...:AVTransport", 1).
std::pair<std::string_view, int> splitVersion(std::string_view type) {
    auto colon = type.rfind(':');
    if (colon == std::string_view::npos) return {type, 0};
    int version = 0;
    for (char c : type.substr(colon + 1)) {
        if (c < '0' || c > '9') return {type, 0};
        version = version * 10 + (c - '0');
    }
    return {type.substr(0, colon), version};
}

bool typeServes(std::string_view announced, std::string_view wanted) {
    auto [a, av] = splitVersion(announced);
    auto [w, wv] = splitVersion(wanted);
    return a == w && av >= wv;
}

std::string takeString(char* s) {
    Handle<char, g_free> owned(s);
    return s ? std::string(s) : std::string();
}

}  // namespace

bool UPnPDevice::hasService(std::string_view serviceType) const {
    return std::any_of(services.begin(), services.end(),
                       [&](const UPnPService& s) { return typeServes(s.serviceType, serviceType); });
}

// ---------------------------------------------------------------------------------------------
// The UPnP thread

struct UPnPControlPoint::Impl {
    UPnPControlPoint* owner = nullptr;
    detail::GLibWorker worker;
    std::string iface;
    std::uint64_t generation = 0;  // main thread: which run the reports belong to
    bool searchingRequested = false;

    // ---- Below: only on the UPnP thread.
    GUPnPContext* context = nullptr;
    GUPnPControlPoint* cp = nullptr;
    struct Known {
        GUPnPDeviceProxy* proxy = nullptr;
        std::vector<std::pair<std::string, GUPnPServiceProxy*>> services;  // by announced type
    };
    std::map<std::string, Known> known;  // by UDN
    struct Notify {
        std::uint64_t id = 0;
        std::uint64_t generation = 0;
        UPnPControlPoint* owner = nullptr;
        Impl* impl = nullptr;
        GUPnPServiceProxy* proxy = nullptr;
        std::vector<std::string> variables;
    };
    std::map<std::uint64_t, std::unique_ptr<Notify>> notifies;
    // A service owes each new subscriber an initial event with every evented variable. gupnp
    // drops an event that arrives before it has read the answer to its SUBSCRIBE (a renderer
    // sends the initial event right after that answer, so on a busy machine it often comes
    // first), then takes the next event for a sign of a missed one: it subscribes again and
    // drops that event too. So a subscription that has heard nothing a while after it was made
    // is made again, a few times at most.
    static constexpr unsigned kSilenceMilliseconds = 3000;
    static constexpr int kSilenceRetries = 5;
    struct Silence {
        bool heard = false;
        int tries = 0;
        GSource* timer = nullptr;
    };
    std::map<GUPnPServiceProxy*, Silence> silences;
    bool losingEvents = false;  // tests
    std::uint64_t threadGeneration = 0;

    GUPnPServiceProxy* serviceOf(const std::string& udn, const std::string& type) {
        auto it = known.find(udn);
        if (it == known.end()) return nullptr;
        for (auto& [announced, proxy] : it->second.services)
            if (typeServes(announced, type)) return proxy;
        return nullptr;
    }

    static std::shared_ptr<UPnPDevice> describe(GUPnPDeviceProxy* proxy) {
        auto* info = GUPNP_DEVICE_INFO(proxy);
        auto device = std::make_shared<UPnPDevice>();
        device->udn = gupnp_device_info_get_udn(info) ? gupnp_device_info_get_udn(info) : "";
        device->deviceType = gupnp_device_info_get_device_type(info) ? gupnp_device_info_get_device_type(info) : "";
        device->location = gupnp_device_info_get_location(info) ? gupnp_device_info_get_location(info) : "";
        device->friendlyName = takeString(gupnp_device_info_get_friendly_name(info));
        return device;
    }

    static void onAvailable(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer self) {
        static_cast<Impl*>(self)->available(proxy);
    }
    static void onUnavailable(GUPnPControlPoint*, GUPnPDeviceProxy* proxy, gpointer self) {
        static_cast<Impl*>(self)->unavailable(proxy);
    }

    void available(GUPnPDeviceProxy* proxy) {
        auto device = describe(proxy);
        if (device->udn.empty()) return;
        forget(device->udn);
        Known k;
        k.proxy = GUPNP_DEVICE_PROXY(g_object_ref(proxy));
        GList* types = gupnp_device_info_list_service_types(GUPNP_DEVICE_INFO(proxy));
        for (GList* l = types; l; l = l->next) {
            std::string type = static_cast<const char*>(l->data);
            auto* service = gupnp_device_info_get_service(GUPNP_DEVICE_INFO(proxy), type.c_str());
            std::string id;
            if (service) {
                id = takeString(gupnp_service_info_get_id(service));
                k.services.emplace_back(type, GUPNP_SERVICE_PROXY(service));
            }
            device->services.push_back({type, id});
        }
        g_list_free_full(types, g_free);
        known[device->udn] = std::move(k);
        auto run = threadGeneration;
        auto* o = owner;
        dispatchMain([o, device, run] { o->deliver({device}, {}, run); });
    }

    void unavailable(GUPnPDeviceProxy* proxy) {
        const char* udn = gupnp_device_info_get_udn(GUPNP_DEVICE_INFO(proxy));
        if (!udn || !known.count(udn)) return;
        forget(udn);
        auto run = threadGeneration;
        auto* o = owner;
        std::string gone = udn;
        dispatchMain([o, gone, run] { o->deliver({}, {gone}, run); });
    }

    void forget(const std::string& udn) {
        auto it = known.find(udn);
        if (it == known.end()) return;
        for (auto n = notifies.begin(); n != notifies.end();) {
            bool ofDevice = std::any_of(it->second.services.begin(), it->second.services.end(),
                                        [&](const auto& s) { return s.second == n->second->proxy; });
            if (ofDevice) {
                detach(*n->second);
                n = notifies.erase(n);
            } else {
                ++n;
            }
        }
        for (auto& [type, service] : it->second.services) {
            dropQueued(service);
            g_object_unref(service);
        }
        g_object_unref(it->second.proxy);
        known.erase(it);
    }

    // ---- Actions. One service gets one action at a time, in the order they were sent, so that
    // a Stop, a SetAVTransportURI and a Play reach a renderer in that order.

    struct Call {
        UPnPControlPoint* owner;
        std::uint64_t generation;
        std::vector<std::string> resultNames;
        std::function<void(const ActionResult&)> done;
        Impl* impl = nullptr;
        GUPnPServiceProxy* service = nullptr;
        GUPnPServiceProxyAction* action = nullptr;
    };
    std::map<GUPnPServiceProxy*, std::deque<std::unique_ptr<Call>>> queues;  // the first is under way
    bool tearingDown = false;

    static void failLater(UPnPControlPoint* o, std::uint64_t run, std::function<void(const ActionResult&)> done,
                          std::string why) {
        if (!done) return;
        dispatchMain([o, run, done = std::move(done), why = std::move(why)] {
            if (o->d->generation != run) return;
            ActionResult r;
            r.error = why;
            done(r);
        });
    }

    void send(const std::string& udn, const std::string& type, const std::string& action, const Arguments& arguments,
              std::unique_ptr<Call> call) {
        auto* service = serviceOf(udn, type);
        if (!service) {
            failLater(call->owner, call->generation, std::move(call->done), "no such device or service");
            return;
        }
        GList* names = nullptr;
        GList* values = nullptr;
        for (const auto& [name, value] : arguments) {
            names = g_list_append(names, g_strdup(name.c_str()));
            auto* v = g_new0(GValue, 1);
            g_value_init(v, G_TYPE_STRING);
            g_value_set_string(v, value.c_str());
            values = g_list_append(values, v);
        }
        call->action = gupnp_service_proxy_action_new_from_list(action.c_str(), names, values);
        g_list_free_full(names, g_free);
        g_list_free_full(values, freeValue);
        call->impl = this;
        call->service = service;
        auto& queue = queues[service];
        queue.push_back(std::move(call));
        if (queue.size() == 1) startFirst(service);
    }

    void startFirst(GUPnPServiceProxy* service) {
        auto it = queues.find(service);
        if (it == queues.end() || it->second.empty()) return;
        auto* call = it->second.front().get();
        gupnp_service_proxy_call_action_async(service, call->action, nullptr, onActionDone, call);
    }

    static void freeValue(gpointer p) {
        g_value_unset(static_cast<GValue*>(p));
        g_free(p);
    }

    static void onActionDone(GObject* source, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        auto* impl = call->impl;
        ActionResult r;
        GError* error = nullptr;
        auto* action = gupnp_service_proxy_call_action_finish(GUPNP_SERVICE_PROXY(source), result, &error);
        if (action) {
            GList* names = nullptr;
            GList* types = nullptr;
            GList* values = nullptr;
            for (const auto& n : call->resultNames) {
                names = g_list_append(names, const_cast<char*>(n.c_str()));
                types = g_list_append(types, GSIZE_TO_POINTER(G_TYPE_STRING));
            }
            if (gupnp_service_proxy_action_get_result_list(action, names, types, &values, &error)) {
                r.ok = true;
                GList* v = values;
                for (const auto& n : call->resultNames) {
                    const char* text = v ? g_value_get_string(static_cast<GValue*>(v->data)) : nullptr;
                    r.values[n] = text ? text : "";
                    if (v) v = v->next;
                }
            }
            g_list_free_full(values, freeValue);
            g_list_free(names);
            g_list_free(types);
        }
        if (error) {
            r.ok = false;
            r.error = error->message ? error->message : "action failed";
            if (error->domain == GUPNP_CONTROL_ERROR) r.errorCode = error->code;
            g_clear_error(&error);
        }
        // The call leaves its queue; the next one of the service starts.
        std::unique_ptr<Call> own;
        auto q = impl->queues.find(call->service);
        if (q != impl->queues.end() && !q->second.empty() && q->second.front().get() == call) {
            own = std::move(q->second.front());
            q->second.pop_front();
        }
        gupnp_service_proxy_action_unref(call->action);
        call->action = nullptr;
        if (own && call->done) {
            auto* o = call->owner;
            dispatchMain([o, run = call->generation, done = std::move(call->done), r = std::move(r)] {
                if (o->d->generation == run) done(r);
            });
        }
        if (q != impl->queues.end()) {
            if (q->second.empty()) impl->queues.erase(q);
            else if (!impl->tearingDown) impl->startFirst(q->first);
        }
    }

    // Drops the calls of a service that have not started; the one under way ends by itself.
    void dropQueued(GUPnPServiceProxy* service) {
        auto q = queues.find(service);
        if (q == queues.end()) return;
        while (q->second.size() > 1) {
            gupnp_service_proxy_action_unref(q->second.back()->action);
            q->second.pop_back();
        }
    }

    // ---- Events

    static void onNotify(GUPnPServiceProxy*, const char* variable, GValue* value, gpointer data) {
        auto* n = static_cast<Notify*>(data);
        if (n->impl->losingEvents) return;
        if (auto s = n->impl->silences.find(n->proxy); s != n->impl->silences.end()) s->second.heard = true;
        std::string name = variable ? variable : "";
        std::string text = G_VALUE_HOLDS_STRING(value) && g_value_get_string(value) ? g_value_get_string(value) : "";
        auto* o = n->owner;
        dispatchMain([o, id = n->id, run = n->generation, name, text] {
            if (o->d->generation != run) return;
            auto it = o->handlers.find(id);
            if (it == o->handlers.end()) return;
            auto handler = it->second;  // the handler may unsubscribe itself
            handler(name, text);
        });
    }

    void attach(std::unique_ptr<Notify> n, const std::string& udn, const std::string& type) {
        n->proxy = serviceOf(udn, type);
        if (!n->proxy) return;
        for (const auto& v : n->variables)
            gupnp_service_proxy_add_notify(n->proxy, v.c_str(), G_TYPE_STRING, onNotify, n.get());
        if (!gupnp_service_proxy_get_subscribed(n->proxy)) {
            gupnp_service_proxy_set_subscribed(n->proxy, TRUE);
            endSilenceWatch(n->proxy);
            watchSilence(n->proxy);
        }
        notifies[n->id] = std::move(n);
    }

    void detach(Notify& n) {
        for (const auto& v : n.variables) gupnp_service_proxy_remove_notify(n.proxy, v.c_str(), onNotify, &n);
        bool others = std::any_of(notifies.begin(), notifies.end(),
                                  [&](const auto& e) { return e.second.get() != &n && e.second->proxy == n.proxy; });
        if (!others) {
            endSilenceWatch(n.proxy);
            if (gupnp_service_proxy_get_subscribed(n.proxy)) gupnp_service_proxy_set_subscribed(n.proxy, FALSE);
        }
    }

    struct SilenceCheck {
        Impl* impl;
        GUPnPServiceProxy* proxy;
    };

    void watchSilence(GUPnPServiceProxy* proxy) {
        auto& s = silences[proxy];
        s.heard = false;
        s.timer = g_timeout_source_new(kSilenceMilliseconds);
        g_source_set_callback(s.timer, onSilence, new SilenceCheck{this, proxy},
                              [](gpointer c) { delete static_cast<SilenceCheck*>(c); });
        g_source_attach(s.timer, worker.context());
    }

    static gboolean onSilence(gpointer data) {
        auto* check = static_cast<SilenceCheck*>(data);
        auto* impl = check->impl;
        auto it = impl->silences.find(check->proxy);
        if (it == impl->silences.end()) return G_SOURCE_REMOVE;
        g_source_unref(std::exchange(it->second.timer, nullptr));  // GLib destroys it on return
        if (it->second.heard || ++it->second.tries > kSilenceRetries) return G_SOURCE_REMOVE;
        impl->losingEvents = false;
        gupnp_service_proxy_set_subscribed(check->proxy, FALSE);
        gupnp_service_proxy_set_subscribed(check->proxy, TRUE);
        impl->watchSilence(check->proxy);
        return G_SOURCE_REMOVE;
    }

    void endSilenceWatch(GUPnPServiceProxy* proxy) {
        auto it = silences.find(proxy);
        if (it == silences.end()) return;
        if (it->second.timer) {
            g_source_destroy(it->second.timer);
            g_source_unref(it->second.timer);
        }
        silences.erase(it);
    }

    // ---- Start and end of the thread's work

    bool build(const std::string& name, std::string* error) {
        auto address = ipv4Address(name);
        if (!address) {
            if (error) *error = "no IPv4 address on " + name;
            return false;
        }
        GError* err = nullptr;
        Handle<GInetAddress, g_object_unref> addr(g_inet_address_new_from_string(address->c_str()));
        // gupnp listens for events on the TCP port with the number the system gave its SSDP
        // socket, which another program may already hold; the next context gets another number.
        for (int attempt = 0; attempt < 5 && !context; ++attempt) {
            g_clear_error(&err);
            context = gupnp_context_new_full(name.c_str(), addr.get(), 0, GSSDP_UDA_VERSION_1_0, &err);
        }
        if (!context) {
            if (error) *error = err && err->message ? err->message : "cannot open the UPnP context";
            g_clear_error(&err);
            return false;
        }
        cp = gupnp_control_point_new(context, "upnp:rootdevice");
        g_signal_connect(cp, "device-proxy-available", G_CALLBACK(onAvailable), this);
        g_signal_connect(cp, "device-proxy-unavailable", G_CALLBACK(onUnavailable), this);
        gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(cp), TRUE);
        return true;
    }

    void teardown() {
        tearingDown = true;
        for (auto& [id, n] : notifies) detach(*n);
        notifies.clear();
        while (!silences.empty()) endSilenceWatch(silences.begin()->first);
        // Nothing is reported from here on (the main loop may be ending with the process).
        if (cp) g_signal_handlers_disconnect_by_data(cp, this);
        while (!known.empty()) forget(known.begin()->first);
        if (cp) {
            gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(cp), FALSE);
            g_object_unref(cp);
        }
        cp = nullptr;
        // Unsubscriptions and description fetches still under way hold the context with its
        // sockets: it is run until it is gone (bounded), not left behind.
        worker.releaseAndDrain(std::exchange(context, nullptr));
        for (auto& [service, queue] : queues)
            for (auto& call : queue)
                if (call->action) gupnp_service_proxy_action_unref(call->action);
        queues.clear();
        tearingDown = false;
    }
};

// ---------------------------------------------------------------------------------------------
// The main thread's side

UPnPControlPoint& UPnPControlPoint::shared() {
    static UPnPControlPoint instance;
    return instance;
}

UPnPControlPoint::UPnPControlPoint() : d(std::make_unique<Impl>()) { d->owner = this; }

UPnPControlPoint::~UPnPControlPoint() { stop(); }

std::shared_ptr<UPnPDevice> UPnPControlPoint::deviceWithUDN(std::string_view udn) const {
    for (const auto& dev : *devices)
        if (dev->udn == udn) return dev;
    return nullptr;
}

void UPnPControlPoint::addObserver(UPnPDeviceDatabaseObserver* observer) {
    if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
}

void UPnPControlPoint::removeObserver(UPnPDeviceDatabaseObserver* observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void UPnPControlPoint::searchForRootDevices() {
    d->searchingRequested = true;
    if (d->worker.running()) {
        d->worker.invoke([i = d.get()] {
            if (i->cp) gssdp_resource_browser_rescan(GSSDP_RESOURCE_BROWSER(i->cp));
        });
        return;
    }
    auto name = WifiInterface::name();
    if (name && WifiInterface::ipv4()) startOnInterface(*name);
}

bool UPnPControlPoint::startOnInterface(const std::string& interfaceName, std::string* error) {
    stop();
    const auto run = ++d->generation;
    auto* i = d.get();
    bool ok = d->worker.start(
        "upnp-control",
        [i, interfaceName, run](std::string* why) {
            i->threadGeneration = run;
            return i->build(interfaceName, why);
        },
        [i] { i->teardown(); }, error);
    if (!ok) return false;
    d->iface = interfaceName;
    d->searchingRequested = true;
    return true;
}

void UPnPControlPoint::stop() {
    if (!d->worker.running()) return;
    ++d->generation;  // what the old run still reports is dropped
    d->worker.stop();
    d->iface.clear();
    handlers.clear();
    if (!devices->empty()) {
        auto watchers = observers;
        for (auto* o : watchers)
            if (std::find(observers.begin(), observers.end(), o) != observers.end()) o->deviceDatabaseWillUpdate();
        devices->clear();
        watchers = observers;
        for (auto* o : watchers)
            if (std::find(observers.begin(), observers.end(), o) != observers.end()) o->deviceDatabaseDidUpdate();
    }
}

bool UPnPControlPoint::isSearching() const { return d->searchingRequested; }

std::string UPnPControlPoint::interfaceName() const { return d->iface; }

void UPnPControlPoint::deliver(std::vector<std::shared_ptr<UPnPDevice>> added, std::vector<std::string> removedUDNs,
                               std::uint64_t run) {
    if (run != d->generation) return;
    auto notifyAll = [this](void (UPnPDeviceDatabaseObserver::*call)()) {
        auto watchers = observers;
        for (auto* o : watchers)
            if (std::find(observers.begin(), observers.end(), o) != observers.end()) (o->*call)();
    };
    notifyAll(&UPnPDeviceDatabaseObserver::deviceDatabaseWillUpdate);
    for (const auto& udn : removedUDNs)
        devices->erase(std::remove_if(devices->begin(), devices->end(), [&](const auto& x) { return x->udn == udn; }),
                       devices->end());
    for (auto& device : added) {
        auto same = std::find_if(devices->begin(), devices->end(), [&](const auto& x) { return x->udn == device->udn; });
        if (same != devices->end()) *same = device;
        else devices->push_back(device);
    }
    notifyAll(&UPnPDeviceDatabaseObserver::deviceDatabaseDidUpdate);
}

void UPnPControlPoint::sendAction(const std::string& udn, const std::string& serviceType, const std::string& action,
                                  Arguments arguments, std::vector<std::string> resultNames,
                                  std::function<void(const ActionResult&)> done) {
    auto call = std::make_unique<Impl::Call>(Impl::Call{this, d->generation, std::move(resultNames), std::move(done)});
    if (!d->worker.running()) {
        Impl::failLater(this, d->generation, std::move(call->done), "the control point does not run");
        return;
    }
    d->worker.invoke([i = d.get(), udn, serviceType, action, arguments = std::move(arguments),
               c = std::shared_ptr<Impl::Call>(std::move(call))]() mutable {
        i->send(udn, serviceType, action, arguments, std::make_unique<Impl::Call>(std::move(*c)));
    });
}

std::uint64_t UPnPControlPoint::subscribe(const std::string& udn, const std::string& serviceType,
                                          std::vector<std::string> variables, EventHandler handler) {
    const auto id = nextSubscription++;
    handlers[id] = std::move(handler);
    if (!d->worker.running()) return id;
    auto n = std::make_shared<Impl::Notify>();
    n->id = id;
    n->generation = d->generation;
    n->owner = this;
    n->impl = d.get();
    n->variables = std::move(variables);
    d->worker.invoke([i = d.get(), n, udn, serviceType] {
        i->attach(std::make_unique<Impl::Notify>(*n), udn, serviceType);
    });
    return id;
}

void UPnPControlPoint::unsubscribe(std::uint64_t subscription) {
    if (!handlers.erase(subscription) || !d->worker.running()) return;
    d->worker.invoke([i = d.get(), subscription] {
        auto it = i->notifies.find(subscription);
        if (it == i->notifies.end()) return;
        i->detach(*it->second);
        i->notifies.erase(it);
    });
}

bool UPnPControlPoint::isSubscribed(std::uint64_t subscription) const { return handlers.count(subscription) != 0; }

void UPnPControlPoint::loseEventsUntilResubscribedForTesting() {
    d->worker.invoke([i = d.get()] { i->losingEvents = true; });
}

// ---------------------------------------------------------------------------------------------
// Event documents and times

namespace {

struct LastChangeReader : XMLParserDelegate {
    int wanted = 0;
    bool inside = false;
    std::map<std::string, std::string> values;
    static std::string localName(const std::string& name) {
        auto colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser&, const std::string& element,
                                                                  const std::string&, const std::string&,
                                                                  const std::map<std::string, std::string>& a) override {
        auto name = localName(element);
        auto val = a.find("val");
        if (name == "InstanceID") {
            inside = val != a.end() && val->second == std::to_string(wanted);
        } else if (inside && val != a.end()) {
            values[name] = val->second;
        }
    }
    void parserDidEndElementNamespaceURIQualifiedName(XMLParser&, const std::string& element, const std::string&,
                                                      const std::string&) override {
        if (localName(element) == "InstanceID") inside = false;
    }
};

}  // namespace

std::optional<std::map<std::string, std::string>> parseLastChange(const std::string& xml, int instanceID) {
    LastChangeReader reader;
    reader.wanted = instanceID;
    XMLParser parser(xml);
    parser.setDelegate(&reader);
    if (!parser.parse()) return std::nullopt;
    return reader.values;
}

std::optional<double> parseUPnPTime(std::string_view text) {
    auto parts = text::split(text::trim(text), ":");
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    double total = 0;
    for (const auto& p : parts) {
        if (p.empty()) return std::nullopt;
        char* end = nullptr;
        double v = std::strtod(p.c_str(), &end);
        if (end != p.c_str() + p.size() || v < 0) return std::nullopt;
        total = total * 60 + v;
    }
    return total;
}

std::string formatUPnPTime(double seconds) {
    auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return buf;
}

}  // namespace kit::net
