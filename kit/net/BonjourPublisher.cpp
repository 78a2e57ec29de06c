#include "kit/net/BonjourPublisher.h"

#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <mutex>

#include "kit/net/AvahiSession.h"
#include "kit/net/DNSSDNames.h"

namespace kit::net {

struct BonjourPublisher::Impl {
    std::string name, type, domain;
    std::uint16_t port = 0;
    std::map<std::string, std::string> txt;
    int interfaceIndex = 0;

    std::shared_ptr<detail::AvahiSession> session;
    int listener = 0;
    // Used on Avahi's thread or under its lock only.
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    std::string currentName;  // the name tried or established
    mutable std::mutex m;     // guards `established` and `currentName` for readers on other threads
    bool established = false;

    AvahiStringList* txtList() const {
        AvahiStringList* l = nullptr;
        for (const auto& [k, v] : txt) l = avahi_string_list_add_pair(l, k.c_str(), v.c_str());
        return l;
    }

    void setEstablished(bool e) {
        std::lock_guard lock(m);
        established = e;
    }

    void createServices(AvahiClient* c) {
        if (!group) group = avahi_entry_group_new(c, &Impl::groupCallback, this);
        if (!group) return;
        if (!avahi_entry_group_is_empty(group)) return;
        if (currentName.empty()) {
            const char* host = avahi_client_get_host_name(c);
            std::lock_guard lock(m);
            currentName = name.empty() ? (host ? host : "Quorivista") : name;
        }
        AvahiStringList* l = txtList();
        int r = avahi_entry_group_add_service_strlst(
            group, interfaceIndex > 0 ? interfaceIndex : AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
            currentName.c_str(), type.c_str(), domain.empty() ? nullptr : domain.c_str(), nullptr, port, l);
        avahi_string_list_free(l);
        if (r == AVAHI_ERR_COLLISION) {
            rename();
            return;
        }
        if (r < 0) return;
        avahi_entry_group_commit(group);
    }

    void rename() {
        char* alt = avahi_alternative_service_name(currentName.c_str());
        {
            std::lock_guard lock(m);
            currentName = alt;
        }
        avahi_free(alt);
        if (group) avahi_entry_group_reset(group);
        if (client) createServices(client);
    }

    static void groupCallback(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
        detail::AvahiSession::CallbackScope scope;
        auto* self = static_cast<Impl*>(userdata);
        self->group = g;
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                self->setEstablished(true);
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                self->rename();
                break;
            default:
                break;
        }
    }

    void clientStateChanged(AvahiClient* c, AvahiClientState state) {
        client = c;
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                createServices(c);
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                if (group) avahi_entry_group_reset(group);
                setEstablished(false);
                break;
            case AVAHI_CLIENT_CONNECTING:
            case AVAHI_CLIENT_FAILURE:
                // The daemon went away: its entry group went with it; a new one is made when the
                // client runs again.
                if (group) avahi_entry_group_free(group);
                group = nullptr;
                setEstablished(false);
                break;
        }
    }
};

BonjourPublisher::BonjourPublisher(std::string name, std::string type, std::string domain, std::uint16_t port,
                                   std::map<std::string, std::string> txt, int interfaceIndex)
    : d(std::make_unique<Impl>()) {
    d->name = std::move(name);
    d->type = dnssd::avahiName(type);
    d->domain = dnssd::avahiName(domain);
    d->port = port;
    d->txt = std::move(txt);
    d->interfaceIndex = interfaceIndex;
    d->session = detail::AvahiSession::create();
    Impl* impl = d.get();
    d->listener = d->session->addListener([impl](AvahiClient* c, AvahiClientState s) { impl->clientStateChanged(c, s); });
    d->session->locked([impl](AvahiClient* c, bool running) {
        impl->client = c;
        if (running) impl->createServices(c);
    });
}

BonjourPublisher::~BonjourPublisher() {
    Impl* impl = d.get();
    d->session->removeListener(d->listener);
    d->session->locked([impl](AvahiClient*, bool) {
        if (impl->group) avahi_entry_group_free(impl->group);
        impl->group = nullptr;
    });
}

void BonjourPublisher::setTXTRecord(const std::map<std::string, std::string>& txt) {
    Impl* impl = d.get();
    d->session->locked([impl, &txt](AvahiClient*, bool) {
        impl->txt = txt;
        if (impl->group && !avahi_entry_group_is_empty(impl->group)) {
            AvahiStringList* l = impl->txtList();
            avahi_entry_group_update_service_txt_strlst(
                impl->group, impl->interfaceIndex > 0 ? impl->interfaceIndex : AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                AvahiPublishFlags(0), impl->currentName.c_str(), impl->type.c_str(),
                impl->domain.empty() ? nullptr : impl->domain.c_str(), l);
            avahi_string_list_free(l);
        }
    });
}

std::string BonjourPublisher::publishedName() const {
    std::lock_guard lock(d->m);
    return d->established ? d->currentName : std::string();
}

bool BonjourPublisher::isEstablished() const {
    std::lock_guard lock(d->m);
    return d->established;
}

}  // namespace kit::net
