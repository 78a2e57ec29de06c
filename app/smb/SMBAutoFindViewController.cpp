#include "app/smb/SMBAutoFindViewController.h"

#include <algorithm>

SMBAutoFindViewController* SMBAutoFindViewController::sharedInstance() {
    static auto* instance = new std::shared_ptr<SMBAutoFindViewController>(std::make_shared<SMBAutoFindViewController>());
    return instance->get();
}

void SMBAutoFindViewController::SMBAutoResolve() {
    if (!SMBAutoFindArray) return;
    for (auto& found : *SMBAutoFindArray) {
        auto it = std::find_if(resolving.begin(), resolving.end(), [&](auto& s) { return s->isSameService(*found); });
        std::shared_ptr<kit::net::NetService> service;
        if (it != resolving.end()) {
            service = *it;
        } else {
            service = found->duplicate();
            resolving.push_back(service);
        }
        service->setDelegate(weak_from_this());
        service->resolve();
    }
}

void SMBAutoFindViewController::forget(kit::net::NetService& service) {
    service.stop();
    resolving.erase(std::remove_if(resolving.begin(), resolving.end(), [&](auto& s) { return s.get() == &service; }),
                    resolving.end());
}

void SMBAutoFindViewController::netServiceDidResolveAddress(kit::net::NetService& service) {
    for (auto& a : service.addresses()) {
        if (a.ipv6) continue;
        if (std::find(SMBIPAddress.begin(), SMBIPAddress.end(), a.address) == SMBIPAddress.end())
            SMBIPAddress.push_back(a.address);
        break;
    }
    forget(service);
}

void SMBAutoFindViewController::netServiceDidNotResolve(kit::net::NetService& service, const kit::Value&) {
    forget(service);
}
