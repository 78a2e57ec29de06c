#include "app/servers/localhostAddresses.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/net/InterfaceAddresses.h"

std::map<std::string, std::string> localhostAddresses::addressTable() {
    std::map<std::string, std::string> table;
    for (const auto& a : kit::net::allAddresses())
        if (!a.ipv6) table[a.interface] = a.address;
    if (auto wifi = kit::net::WifiInterface::name())
        if (auto it = table.find(*wifi); it != table.end()) table["en0"] = it->second;
    return table;
}

void localhostAddresses::list() {
    kit::Value table = kit::Value::dictionary();
    for (const auto& [name, address] : addressTable()) table[name] = address;
    kit::NotificationCenter::defaultCenter().postNotificationName(kResolved, nullptr, std::move(table));
}
