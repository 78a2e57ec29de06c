#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/net/NetService.h"

namespace kit::net {

class NetServiceBrowser;

// The calls a browser makes to its delegate, on the main thread. moreComing tells that further
// finds or removals are already waiting, so that a delegate may wait for the end of the batch.
class NetServiceBrowserDelegate {
public:
    virtual ~NetServiceBrowserDelegate() = default;
    virtual void netServiceBrowserWillSearch(NetServiceBrowser&) {}
    virtual void netServiceBrowserDidFindServiceMoreComing(NetServiceBrowser&, const std::shared_ptr<NetService>&,
                                                           bool /*moreComing*/) {}
    virtual void netServiceBrowserDidRemoveServiceMoreComing(NetServiceBrowser&, const std::shared_ptr<NetService>&,
                                                             bool /*moreComing*/) {}
    virtual void netServiceBrowserDidNotSearch(NetServiceBrowser&, const Value& /*errorDict*/) {}
    virtual void netServiceBrowserDidStopSearch(NetServiceBrowser&) {}
};

// Browses one service type in one domain through the Avahi daemon (the phone's
// NSNetServiceBrowser). A service seen on several interfaces or protocols is reported once for
// each, as separate services; a removal reports the same service object that was found. A
// daemon that is missing is waited for; when it goes away its services are reported removed.
// Main thread only.
class NetServiceBrowser : public std::enable_shared_from_this<NetServiceBrowser> {
public:
    static std::shared_ptr<NetServiceBrowser> create();
    ~NetServiceBrowser();
    NetServiceBrowser(const NetServiceBrowser&) = delete;
    NetServiceBrowser& operator=(const NetServiceBrowser&) = delete;

    void setDelegate(std::weak_ptr<NetServiceBrowserDelegate> d) { browserDelegate = std::move(d); }
    std::shared_ptr<NetServiceBrowserDelegate> delegate() const { return browserDelegate.lock(); }

    // type: "_smb._tcp."; domain: "local." (empty for the default). A running search is stopped first.
    void searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain);
    void stop();
    bool isSearching() const { return searching; }
    // The services found and not removed, in the order found.
    std::vector<std::shared_ptr<NetService>> services() const;

    struct Impl;

private:
    NetServiceBrowser() = default;
    void deliver();

    std::weak_ptr<NetServiceBrowserDelegate> browserDelegate;
    bool searching = false;
    std::shared_ptr<Impl> d;
};

}  // namespace kit::net
