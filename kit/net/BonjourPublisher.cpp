#include "kit/net/BonjourPublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <mutex>

namespace kit::net {

struct BonjourPublisher::Impl {
    std::string name, type, domain;
    std::uint16_t port = 0;
    std::map<std::string, std::string> txt;
    int interfaceIndex = 0;

    AvahiThreadedPoll* poll = nullptr;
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

    // Runs on Avahi's thread (or with its lock held).
    void createServices(AvahiClient* c) {
        if (!group) group = avahi_entry_group_new(c, &Impl::groupCallback, this);
        if (!group) return;
        if (!avahi_entry_group_is_empty(group)) return;
        if (currentName.empty()) {
            const char* host = avahi_client_get_host_name(c);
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
        auto* self = static_cast<Impl*>(userdata);
        self->group = g;
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED: {
                std::lock_guard lock(self->m);
                self->established = true;
                break;
            }
            case AVAHI_ENTRY_GROUP_COLLISION:
                self->rename();
                break;
            default:
                break;
        }
    }

    static void clientCallback(AvahiClient* c, AvahiClientState state, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        self->client = c;
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                self->createServices(c);
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                if (self->group) avahi_entry_group_reset(self->group);
                {
                    std::lock_guard lock(self->m);
                    self->established = false;
                }
                break;
            case AVAHI_CLIENT_FAILURE:
                // The daemon went away: with AVAHI_CLIENT_NO_FAIL the client waits for it to return.
                {
                    std::lock_guard lock(self->m);
                    self->established = false;
                }
                self->group = nullptr;
                break;
            default:
                break;
        }
    }
};

BonjourPublisher::BonjourPublisher(std::string name, std::string type, std::string domain, std::uint16_t port,
                                   std::map<std::string, std::string> txt, int interfaceIndex)
    : d(std::make_unique<Impl>()) {
    while (!type.empty() && type.back() == '.') type.pop_back();
    while (!domain.empty() && domain.back() == '.') domain.pop_back();
    d->name = std::move(name);
    d->type = std::move(type);
    d->domain = std::move(domain);
    d->port = port;
    d->txt = std::move(txt);
    d->interfaceIndex = interfaceIndex;
    d->poll = avahi_threaded_poll_new();
    if (!d->poll) return;
    int err = 0;
    avahi_threaded_poll_lock(d->poll);
    d->client = avahi_client_new(avahi_threaded_poll_get(d->poll), AVAHI_CLIENT_NO_FAIL, &Impl::clientCallback,
                                 d.get(), &err);
    avahi_threaded_poll_unlock(d->poll);
    if (!d->client) return;
    avahi_threaded_poll_start(d->poll);
}

BonjourPublisher::~BonjourPublisher() {
    if (!d->poll) return;
    avahi_threaded_poll_stop(d->poll);
    if (d->client) avahi_client_free(d->client);  // frees the entry group too
    avahi_threaded_poll_free(d->poll);
}

void BonjourPublisher::setTXTRecord(const std::map<std::string, std::string>& txt) {
    if (!d->poll) return;
    avahi_threaded_poll_lock(d->poll);
    d->txt = txt;
    if (d->group && !avahi_entry_group_is_empty(d->group)) {
        AvahiStringList* l = d->txtList();
        avahi_entry_group_update_service_txt_strlst(
            d->group, d->interfaceIndex > 0 ? d->interfaceIndex : AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
            AvahiPublishFlags(0), d->currentName.c_str(), d->type.c_str(),
            d->domain.empty() ? nullptr : d->domain.c_str(), l);
        avahi_string_list_free(l);
    }
    avahi_threaded_poll_unlock(d->poll);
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
