#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "app/servers/MediaServerCocoaTestController.h"
#include "tests/support/TempDir.h"

// SSDP goes out by multicast, so this test moves its own process into a network namespace of its
// own first (every test runs in a process of its own): whatever is announced stays inside it.
TEST(MediaServerDiscovery, AnswersASearchInsideItsOwnNetwork) {
    if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace can be made here (needs root)";
    ASSERT_EQ(qvtest::run("ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo"), 0);
    qvtest::TestHome env;
    MediaServerCocoaTestController server(env.documents(), "lo", 0);
    server.performUPnPStarStop();
    ASSERT_TRUE(server.isRunning());

    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr lo{};
    lo.s_addr = htonl(INADDR_LOOPBACK);
    ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    ::inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    const std::string search =
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n"
        "ST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n";
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer.find("uuid:" + server.deviceUUID()) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        ::sendto(s, search.data(), search.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
        pollfd p{s, POLLIN, 0};
        while (::poll(&p, 1, 1000) > 0) {
            char buf[4096];
            auto n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.assign(buf, static_cast<std::size_t>(n));
            if (answer.find("uuid:" + server.deviceUUID()) != std::string::npos) break;
        }
    }
    ::close(s);
    EXPECT_NE(answer.find("uuid:" + server.deviceUUID()), std::string::npos) << answer;
    EXPECT_NE(answer.find(server.descriptionURL()), std::string::npos) << answer;
    server.performUPnPStarStop();
}
