#include "kit/net/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "kit/foundation/Text.h"

namespace kit::net {

namespace {
std::string toText(const sockaddr* sa) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (!sa) return {};
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
    else if (sa->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
    return buf;
}

std::mutex wifiMutex;
std::optional<std::string> wifiName;
bool wifiConfigured = false;
}  // namespace

std::vector<InterfaceAddress> allAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
        int fam = i->ifa_addr->sa_family;
        if (fam != AF_INET && fam != AF_INET6) continue;
        out.push_back({i->ifa_name, toText(i->ifa_addr), toText(i->ifa_netmask), fam == AF_INET6});
    }
    freeifaddrs(list);
    return out;
}

std::optional<std::string> ipv4Address(const std::string& interface) {
    for (auto& a : allAddresses())
        if (a.interface == interface && !a.ipv6) return a.address;
    return std::nullopt;
}

std::optional<std::string> ipv4Netmask(const std::string& interface) {
    for (auto& a : allAddresses())
        if (a.interface == interface && !a.ipv6) return a.netmask;
    return std::nullopt;
}

std::optional<std::string> macAddress(const std::string& interface) {
    if (interface.find('/') != std::string::npos || interface.find("..") != std::string::npos) return std::nullopt;
    std::ifstream in("/sys/class/net/" + interface + "/address");
    std::string mac;
    if (!(in >> mac) || mac.size() != 17) return std::nullopt;
    return mac;
}

bool isPrivateIPv4(const std::string& address) {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    std::uint32_t v = ntohl(a.s_addr);
    return (v >> 24) == 10 || (v >> 20) == (172u << 4 | 1) || (v >> 16) == (192u << 8 | 168);
}

std::optional<std::string> defaultRouteInterface() {
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags;
        if (!(f >> iface >> dest >> gateway >> flags)) continue;
        if (dest == "00000000") return iface;
    }
    return std::nullopt;
}

void WifiInterface::configure(std::optional<std::string> requested) {
    std::lock_guard lock(wifiMutex);
    wifiConfigured = true;
    if (requested && !requested->empty()) {
        wifiName = requested;
        return;
    }
    if (const char* env = std::getenv("QUORIVISTA_INTERFACE"); env && *env) {
        wifiName = std::string(env);
        return;
    }
    wifiName.reset();
    if (auto route = defaultRouteInterface()) {
        auto addr = ipv4Address(*route);
        if (addr && isPrivateIPv4(*addr)) wifiName = route;
    }
}

std::optional<std::string> WifiInterface::name() {
    {
        std::lock_guard lock(wifiMutex);
        if (wifiConfigured) return wifiName;
    }
    configure(std::nullopt);
    std::lock_guard lock(wifiMutex);
    return wifiName;
}

std::optional<std::string> WifiInterface::ipv4() {
    auto n = name();
    if (!n) return std::nullopt;
    return ipv4Address(*n);
}

std::optional<std::string> WifiInterface::networkPrefix() {
    auto a = ipv4();
    if (!a) return std::nullopt;
    auto dot = a->rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return a->substr(0, dot);
}

}  // namespace kit::net
