#include "app/ftp/BrowserFTPViewController.h"

#include "app/ftp/ftpServerPathViewController.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "kit/net/NetService.h"

// A resolution of its own for one found service (a copy of the service, so the list's own
// resolution of the same service is left alone): its IPv4 address goes to the server list.
struct BrowserFTPViewController::Resolver : kit::net::NetServiceDelegate {
    std::shared_ptr<kit::net::NetService> service;
    std::weak_ptr<ftpServerPathViewController> list;

    void netServiceDidResolveAddress(kit::net::NetService& s) override {
        for (const auto& a : s.addresses())
            if (!a.ipv6) {
                if (auto l = list.lock()) l->addBonjourAddress(a.address);
                break;
            }
        s.stop();
    }
    void netServiceDidNotResolve(kit::net::NetService& s, const kit::Value&) override { s.stop(); }
};

BrowserFTPViewController::~BrowserFTPViewController() {
    for (auto& r : resolvers)
        if (r->service) r->service->stop();
}

void BrowserFTPViewController::batchEnded(bool found) {
    auto list = serverList.lock();
    if (list) list->setFindServerArray(services());
    if (!found) return;
    if (auto* app = QuorivistaAppDelegate::sharedDelegate())
        if (app->movieTableViewController) app->movieTableViewController->updateFTPServers();
    for (auto& r : resolvers)
        if (r->service) r->service->stop();
    resolvers.clear();
    for (const auto& s : *services()) {
        auto r = std::make_shared<Resolver>();
        r->service = s->duplicate();
        r->list = serverList;
        r->service->setDelegate(r);
        r->service->resolveWithTimeout(0);
        resolvers.push_back(r);
    }
}
