#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/smb/BrowserViewController.h"
#include "kit/net/NetService.h"

// Resolves the SMB services that Bonjour found and keeps the IPv4 addresses they resolved to, so
// that a host found both by Bonjour and by the port probe is listed once. One per process, never
// shown.
class SMBAutoFindViewController : public kit::net::NetServiceDelegate,
                                  public std::enable_shared_from_this<SMBAutoFindViewController> {
public:
    static SMBAutoFindViewController* sharedInstance();

    void setSMBAutoFindArray(std::shared_ptr<ServiceArray> services) { SMBAutoFindArray = std::move(services); }
    // Resolves every service of the list (again when one is resolving already).
    void SMBAutoResolve();

    // The addresses, in the order they were first resolved, without repeats; they stay after
    // their service has gone, for the rest of the process.
    std::vector<std::string> SMBIPAddress;
    std::shared_ptr<ServiceArray> SMBAutoFindArray;

    void netServiceDidResolveAddress(kit::net::NetService& service) override;
    void netServiceDidNotResolve(kit::net::NetService& service, const kit::Value& errorDict) override;

private:
    // The resolver works on copies of the found services, so that it never takes a service (and
    // its delegate) away from a screen that is resolving the same one.
    std::vector<std::shared_ptr<kit::net::NetService>> resolving;
    void forget(kit::net::NetService& service);
};
