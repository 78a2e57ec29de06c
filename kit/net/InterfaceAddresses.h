#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kit::net {

struct InterfaceAddress {
    std::string interface;
    std::string address;  // dotted IPv4 or IPv6 text
    std::string netmask;
    bool ipv6 = false;
};

// Every address of every interface that is up.
std::vector<InterfaceAddress> allAddresses();
std::optional<std::string> ipv4Address(const std::string& interface);
std::optional<std::string> ipv4Netmask(const std::string& interface);
// "aa:bb:cc:dd:ee:ff", or nothing for an interface without a hardware address.
std::optional<std::string> macAddress(const std::string& interface);
// 10/8, 172.16/12, 192.168/16.
bool isPrivateIPv4(const std::string& address);
// The interface of the default IPv4 route, if any.
std::optional<std::string> defaultRouteInterface();

// The interface that stands for the phone's Wi-Fi ("en0"): `--interface`, else the environment
// variable QUORIVISTA_INTERFACE, else the default route's interface when its address is private;
// otherwise none, and the features that need a Wi-Fi address say so instead of running.
class WifiInterface {
public:
    static void configure(std::optional<std::string> requested);
    static std::optional<std::string> name();
    static std::optional<std::string> ipv4();
    // The first three octets ("192.168.1"), the /24 network the app probes.
    static std::optional<std::string> networkPrefix();
};

}  // namespace kit::net
