#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/afp/ListAFPServerViewController.h"
#include "app/smb/socketSMBAutoFindViewController.h"
#include "app/upnp/UPnPControlPoint.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HTTPServer.h"
#include "tests/support/TestApp.h"

namespace {
bool loopbackPortTaken(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return taken;
}
}  // namespace

// In the program's test binary because the relay takes port 12346.
TEST(DeferredStart, HalfASecondAfterLaunchTheRelayAndTheSearchesStart) {
    // Another run of these tests on this machine may hold the port for a while.
    for (int i = 0; i < 600 && loopbackPortTaken(12346); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    qvtest::TestApp t;
    auto& app = t.launch();
    auto& loop = kit::RunLoop::main();
    loop.advance(0.49);
    EXPECT_EQ(app.httpServer(), nullptr);
    // The home screen starts a search each time it is shown; the deferred start adds one.
    const int searches = ListAFPServerViewController::shareInstance()->searchesStarted();
    loop.advance(0.01);
    ASSERT_NE(app.httpServer(), nullptr);
    EXPECT_TRUE(app.httpServer()->isRunning());
    EXPECT_EQ(app.httpServer()->port(), 12346);
    EXPECT_EQ(app.httpServer()->interface(), "127.0.0.1");
    EXPECT_EQ(app.httpServer()->type(), "_http._tcp.");  // announced on the loopback interface only
    EXPECT_TRUE(ListAFPServerViewController::shareInstance()->isSearching());
    EXPECT_EQ(ListAFPServerViewController::shareInstance()->searchesStarted(), searches + 1);
    EXPECT_TRUE(UPnPControlPoint::shared().isSearching());
    EXPECT_EQ(app.currentUPnPDevices(), UPnPControlPoint::shared().rootDevices());
    EXPECT_EQ(socketSMBAutoFindViewController::sharedInstance()->searchesDone(), 1);  // the probe ran on lo
    // Once per process.
    loop.advance(5);
    EXPECT_EQ(socketSMBAutoFindViewController::sharedInstance()->searchesDone(), 1);
    EXPECT_TRUE(loop.runUntil([&] { return app.openProbeSockets() == 0; }, 20));
}
