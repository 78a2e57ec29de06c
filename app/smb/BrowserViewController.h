#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/net/NetServiceBrowser.h"

// The found services of one Bonjour search, sorted by name.
using ServiceArray = std::vector<std::shared_ptr<kit::net::NetService>>;

// The Bonjour search behind a server list (never shown): it collects the services of one type,
// keeps them sorted by name and, at the end of each batch of finds or removals, hands its list
// to the server list and tells whoever else wants to know. This class is the SMB search; the
// NFS, FTP and AFP searches are the same object with another hand-over.
//
// Each batch hands over a new list object: a list already handed over is never changed behind
// its holders' backs (the home screen indexes its rows into it).
class BrowserViewController : public kit::net::NetServiceBrowserDelegate,
                              public std::enable_shared_from_this<BrowserViewController> {
public:
    // initWithTitle:showDisclosureIndicators:showCancelButton:
    BrowserViewController(std::string title, bool showDisclosureIndicators, bool showCancelButton);
    ~BrowserViewController() override;

    // Stops an earlier search of this browser, empties the list and starts looking. False when
    // no search could be made.
    bool searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain);
    void stop();

    std::shared_ptr<ServiceArray> services() const { return list; }
    const std::string& title() const { return titleText; }

    void netServiceBrowserDidFindServiceMoreComing(kit::net::NetServiceBrowser&,
                                                   const std::shared_ptr<kit::net::NetService>& service,
                                                   bool moreComing) override;
    void netServiceBrowserDidRemoveServiceMoreComing(kit::net::NetServiceBrowser&,
                                                     const std::shared_ptr<kit::net::NetService>& service,
                                                     bool moreComing) override;

    // Sorts services by name (localizedCaseInsensitiveCompareByName:).
    static void sortByName(ServiceArray& services);

protected:
    // The end of a batch: `found` when any service was found in it. The SMB search hands its list
    // to the SMB server list, updates the home screen's SMB rows and, after finds, resolves them.
    virtual void batchEnded(bool found);

private:
    void batchChanged(bool found, bool moreComing);

    std::string titleText;
    std::shared_ptr<kit::net::NetServiceBrowser> netServiceBrowser;
    std::shared_ptr<ServiceArray> list = std::make_shared<ServiceArray>();
    std::shared_ptr<ServiceArray> pending;  // the list being changed by the current batch
    bool batchFound = false;
};
