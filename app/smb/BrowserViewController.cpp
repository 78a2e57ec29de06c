#include "app/smb/BrowserViewController.h"

#include <algorithm>

#include "app/shell/QuorivistaAppDelegate.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "app/smb/ListServerViewController.h"
#include "app/smb/SMBAutoFindViewController.h"

BrowserViewController::BrowserViewController(std::string title, bool, bool) : titleText(std::move(title)) {}

BrowserViewController::~BrowserViewController() {
    if (netServiceBrowser) netServiceBrowser->stop();
}

bool BrowserViewController::searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) {
    stop();
    list = std::make_shared<ServiceArray>();
    pending.reset();
    batchFound = false;
    netServiceBrowser = kit::net::NetServiceBrowser::create();
    if (!netServiceBrowser) return false;
    netServiceBrowser->setDelegate(weak_from_this());
    netServiceBrowser->searchForServicesOfTypeInDomain(type, domain);
    return true;
}

void BrowserViewController::stop() {
    if (!netServiceBrowser) return;
    netServiceBrowser->setDelegate({});
    netServiceBrowser->stop();
    netServiceBrowser.reset();
}

void BrowserViewController::sortByName(ServiceArray& services) {
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) {
        return a->localizedCaseInsensitiveCompareByName(*b) < 0;
    });
}

void BrowserViewController::netServiceBrowserDidFindServiceMoreComing(
    kit::net::NetServiceBrowser&, const std::shared_ptr<kit::net::NetService>& service, bool moreComing) {
    if (!pending) pending = std::make_shared<ServiceArray>(*list);
    pending->push_back(service);
    batchChanged(true, moreComing);
}

void BrowserViewController::netServiceBrowserDidRemoveServiceMoreComing(
    kit::net::NetServiceBrowser&, const std::shared_ptr<kit::net::NetService>& service, bool moreComing) {
    if (!pending) pending = std::make_shared<ServiceArray>(*list);
    pending->erase(std::remove(pending->begin(), pending->end(), service), pending->end());
    batchChanged(false, moreComing);
}

void BrowserViewController::batchChanged(bool found, bool moreComing) {
    batchFound = batchFound || found;
    if (moreComing) return;
    sortByName(*pending);
    list = std::move(pending);
    pending.reset();
    bool anyFound = batchFound;
    batchFound = false;
    batchEnded(anyFound);
}

void BrowserViewController::batchEnded(bool found) {
    ListServerViewController::sharedInstance()->setFindServerArray(list);
    if (auto* app = QuorivistaAppDelegate::sharedDelegate())
        if (app->movieTableViewController) app->movieTableViewController->updateSMBServers();
    if (found) {
        auto* resolver = SMBAutoFindViewController::sharedInstance();
        resolver->setSMBAutoFindArray(list);
        resolver->SMBAutoResolve();
    }
}
