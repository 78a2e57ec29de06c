#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kit::net {

// Publishes one DNS-SD service through the Avahi daemon while the object lives. Publishing runs
// on Avahi's own thread; a daemon that is missing or starts later is waited for, and a name
// taken by another service is replaced by Avahi's alternative name. Failures are not reported.
class BonjourPublisher {
public:
    // type: "_http._tcp." (the trailing dot is optional); domain: "local." or empty for the default;
    // name: empty for the host name; interfaceIndex: 0 for every interface.
    BonjourPublisher(std::string name, std::string type, std::string domain, std::uint16_t port,
                     std::map<std::string, std::string> txt = {}, int interfaceIndex = 0);
    ~BonjourPublisher();
    BonjourPublisher(const BonjourPublisher&) = delete;
    BonjourPublisher& operator=(const BonjourPublisher&) = delete;

    void setTXTRecord(const std::map<std::string, std::string>& txt);
    // The name it is published under once established (empty before).
    std::string publishedName() const;
    bool isEstablished() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace kit::net
