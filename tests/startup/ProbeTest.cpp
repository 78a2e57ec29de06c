#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/shell/QuorivistaAppDelegate.h"
#include "app/smb/socketSMBAutoFindViewController.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "tests/support/TempDir.h"

namespace {

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }

// A TCP listener on one loopback address; port 0 picks a free one.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    Listener(const char* address, std::uint16_t wanted) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(wanted);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
};

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::set<std::string> keys(const kit::Value& dict) {
    std::set<std::string> out;
    for (auto& [k, v] : dict.dict()) out.insert(k);
    return out;
}

}  // namespace

TEST(PortProbe, FindsExactlyTheLoopbackHostsThatAccept) {
    qvtest::TestHome home;
    kit::net::WifiInterface::configure(std::string("lo"));
    // Two hosts of 127.0.0.0/24 listen on one port; nothing else on it.
    std::unique_ptr<Listener> a, b;
    for (int attempt = 0; attempt < 20 && !(a && b && a->fd >= 0 && b->fd >= 0); ++attempt) {
        a = std::make_unique<Listener>("127.0.0.7", 0);
        b = std::make_unique<Listener>("127.0.0.20", a->port);
    }
    ASSERT_GE(b->fd, 0);
    store().setObject("SMBSocketServer", kit::Value::dictionary({{"10.9.9.9", kit::Value::array({"old"})}}));

    auto before = openDescriptors();
    QuorivistaAppDelegate app;
    app.smbProbePort = a->port;
    auto* finder = socketSMBAutoFindViewController::sharedInstance();
    app.scanNetworkForSMB();
    EXPECT_TRUE(store().dictionaryForKey("SMBSocketServer").empty());  // emptied at the start
    EXPECT_EQ(finder->searchesDone(), 1);  // once the 254th socket exists, before any answer
    EXPECT_TRUE(finder->addedAddresses().empty());
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return app.openProbeSockets() == 0; }, 20));

    EXPECT_EQ(finder->addedAddresses(), (std::set<std::string>{"127.0.0.7", "127.0.0.20"}));
    auto found = store().dictionaryForKey("SMBSocketServer");
    EXPECT_EQ(keys(found), (std::set<std::string>{"127.0.0.7", "127.0.0.20"}));
    EXPECT_EQ(found["127.0.0.7"], kit::Value::array({"", "127.0.0.7", "", "", ""}));
    EXPECT_EQ(openDescriptors(), before);  // every probe socket is closed
    EXPECT_EQ(finder->searchesDone(), 1);
}

TEST(PortProbe, DoesNotRunWithoutAnIPv4AddressOnTheInterface) {
    qvtest::TestHome home;
    kit::net::WifiInterface::configure(std::string("qvnonexistent0"));
    store().setObject("HostIPAddress", "127.0.0");
    store().setObject("SMBSocketServer", kit::Value::dictionary({{"10.9.9.9", kit::Value::array({"old"})}}));
    QuorivistaAppDelegate app;
    app.scanNetworkForSMB();
    EXPECT_EQ(app.openProbeSockets(), 0u);
    EXPECT_TRUE(store().dictionaryForKey("SMBSocketServer").empty());
    EXPECT_EQ(socketSMBAutoFindViewController::sharedInstance()->searchesDone(), 0);
}

TEST(PortProbe, SocketsStillOpenAreClosedWithTheDelegate) {
    qvtest::TestHome home;
    kit::net::WifiInterface::configure(std::string("lo"));
    auto before = openDescriptors();
    {
        QuorivistaAppDelegate app;
        app.smbProbePort = 9;  // results are never collected: the delegate goes first
        app.scanNetworkForSMB();
        EXPECT_GT(app.openProbeSockets(), 0u);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(SMBFinder, AddsEachAddressOncePerProcess) {
    qvtest::TestHome home;
    auto* finder = socketSMBAutoFindViewController::sharedInstance();
    finder->addAutoFindSMBServer(std::string("192.168.0.7"));
    finder->addAutoFindSMBServer(std::nullopt);
    store().setObject("SMBSocketServer", kit::Value::dictionary());
    finder->addAutoFindSMBServer(std::string("192.168.0.7"));  // a repeat: ignored
    finder->addAutoFindSMBServer(std::string("192.168.0.20"));
    EXPECT_EQ(keys(store().dictionaryForKey("SMBSocketServer")), (std::set<std::string>{"192.168.0.20"}));
}
