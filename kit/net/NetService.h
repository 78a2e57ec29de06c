#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit::net {

namespace detail {
class AvahiSession;
}

class NetService;

// One address a service resolved to.
struct ServiceAddress {
    bool ipv6 = false;
    std::string address;  // dotted IPv4 or IPv6 text
    std::uint16_t port = 0;
};

// Keys of the error dictionaries that the delegates get.
inline constexpr const char* NetServicesErrorCode = "NSNetServicesErrorCode";
inline constexpr const char* NetServicesErrorDomain = "NSNetServicesErrorDomain";
// Error codes, as the phone numbers them.
enum NetServicesError : int {
    NetServicesUnknownError = -72000,
    NetServicesNotFoundError = -72002,
    NetServicesActivityInProgress = -72003,
    NetServicesBadArgumentError = -72004,
    NetServicesCancelledError = -72005,
    NetServicesTimeoutError = -72007,
};

// The calls a service makes to its delegate, on the main thread.
class NetServiceDelegate {
public:
    virtual ~NetServiceDelegate() = default;
    virtual void netServiceWillResolve(NetService&) {}
    virtual void netServiceDidResolveAddress(NetService&) {}
    virtual void netServiceDidNotResolve(NetService&, const Value& /*errorDict*/) {}
    virtual void netServiceDidStop(NetService&) {}
};

// A DNS-SD service (the phone's NSNetService) on Avahi: one found by a NetServiceBrowser (on one
// interface and protocol, as Avahi reports it), or one named by the caller. Resolving asks the
// daemon for the host, port, TXT record and the addresses; the delegate hears the result on the
// main thread. Main thread only.
class NetService : public std::enable_shared_from_this<NetService> {
public:
    // A service named by the caller (initWithDomain:type:name:).
    static std::shared_ptr<NetService> initWithDomainTypeName(std::string domain, std::string type, std::string name);
    ~NetService();
    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    const std::string& name() const { return serviceName; }
    const std::string& type() const { return serviceType; }      // "_smb._tcp."
    const std::string& domain() const { return serviceDomain; }  // "local."
    // After a resolution: the host name ("nas.local."), the port, the addresses and the TXT
    // record in DNS wire form (a service always has one; an empty one is a single zero byte).
    const std::optional<std::string>& hostName() const { return host; }
    int port() const { return servicePort; }
    const std::vector<ServiceAddress>& addresses() const { return addressList; }
    const std::optional<std::string>& TXTRecordData() const { return txtData; }
    // The interface the service was seen on (0 when named by the caller).
    int interfaceIndex() const { return ifIndex; }
    bool isResolving() const;

    void setDelegate(std::weak_ptr<NetServiceDelegate> d) { serviceDelegate = std::move(d); }
    std::shared_ptr<NetServiceDelegate> delegate() const { return serviceDelegate.lock(); }

    // Starts resolving; a timeout of 0 or less means no time limit. The delegate hears
    // netServiceDidResolveAddress once the IPv4 address is known (or, on a network without IPv4,
    // the IPv6 one), or netServiceDidNotResolve.
    void resolveWithTimeout(double seconds);
    void resolve() { resolveWithTimeout(0); }
    // Ends a resolution in progress (the delegate hears netServiceDidStop).
    void stop();

    // A new service object for the same service (same interface, protocol, name, type and
    // domain), with its own delegate and resolution.
    std::shared_ptr<NetService> duplicate() const;
    bool isSameService(const NetService& other) const;

    // The phone's added comparison: names, localized and case-insensitive (-1, 0, 1).
    int localizedCaseInsensitiveCompareByName(const NetService& other) const;

    // TXT record in DNS wire form <-> key/value pairs.
    static std::string dataFromTXTRecordDictionary(const std::vector<std::pair<std::string, std::string>>& pairs);

    struct Impl;

private:
    NetService() = default;
    friend class NetServiceBrowser;
    static std::shared_ptr<NetService> found(std::shared_ptr<detail::AvahiSession> session, int interfaceIndex,
                                             int protocol, std::string name, std::string type, std::string domain);
    void resolved(int generation, int protocol, bool ok, std::optional<std::string> hostName, int port,
                  std::optional<ServiceAddress> address, std::optional<std::string> txt);
    void finishResolution();
    void failResolution(int code);

    std::string serviceName, serviceType, serviceDomain;
    std::optional<std::string> host, txtData;
    int servicePort = -1;
    std::vector<ServiceAddress> addressList;
    int ifIndex = 0;
    int protocol = -1;  // Avahi's protocol the service was seen on (-1: any)
    std::weak_ptr<NetServiceDelegate> serviceDelegate;
    std::unique_ptr<Impl> d;
};

}  // namespace kit::net
