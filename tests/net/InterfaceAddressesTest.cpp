#include <gtest/gtest.h>

#include "kit/net/InterfaceAddresses.h"

using namespace kit::net;

TEST(InterfaceAddresses, LoopbackHasItsAddressAndPrefix) {
    EXPECT_EQ(ipv4Address("lo"), "127.0.0.1");
    EXPECT_EQ(ipv4Netmask("lo"), "255.0.0.0");
    EXPECT_EQ(ipv4Address("no-such-if0"), std::nullopt);
    EXPECT_EQ(macAddress("../etc"), std::nullopt);
    WifiInterface::configure(std::string("lo"));
    EXPECT_EQ(WifiInterface::name(), "lo");
    EXPECT_EQ(WifiInterface::ipv4(), "127.0.0.1");
    EXPECT_EQ(WifiInterface::networkPrefix(), "127.0.0");
}

TEST(InterfaceAddresses, PrivateRanges) {
    struct Case {
        const char* address;
        bool isPrivate;
    };
    for (auto c : {Case{"10.0.5.23", true}, Case{"172.16.0.1", true}, Case{"172.31.255.1", true},
                   Case{"172.32.0.1", false}, Case{"192.168.1.9", true}, Case{"192.169.1.9", false},
                   Case{"192.0.2.2", false}, Case{"127.0.0.1", false}, Case{"8.8.8.8", false}, Case{"junk", false}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isPrivateIPv4(c.address), c.isPrivate);
    }
}

TEST(InterfaceAddresses, DefaultIsTheRouteInterfaceOnlyWhenPrivate) {
    unsetenv("QUORIVISTA_INTERFACE");
    WifiInterface::configure(std::nullopt);
    auto route = defaultRouteInterface();
    auto chosen = WifiInterface::name();
    if (route && ipv4Address(*route) && isPrivateIPv4(*ipv4Address(*route)))
        EXPECT_EQ(chosen, route);
    else
        EXPECT_EQ(chosen, std::nullopt);
    setenv("QUORIVISTA_INTERFACE", "lo", 1);
    WifiInterface::configure(std::nullopt);
    EXPECT_EQ(WifiInterface::name(), "lo");
    unsetenv("QUORIVISTA_INTERFACE");
}
