#include <gtest/gtest.h>

#include "app/afp/ListAFPServerViewController.h"
#include "app/servers/StreamRelay.h"
#include "app/smb/socketSMBAutoFindViewController.h"
#include "app/upnp/UPnPControlPoint.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HTTPServer.h"
#include "tests/support/Peers.h"
#include "tests/support/TestApp.h"

TEST(DeferredStart, HalfASecondAfterLaunchTheRelayAndTheSearchesStart) {
    // The relay's first port is 12346; here it is one that was free a moment ago, so that another
    // program on this machine holding 12346 does not matter.
    EXPECT_EQ(StreamRelay::shared().preferredPort(), 12346);
    const int port = qvtest::freeLoopbackPort();
    StreamRelay::shared().setPreferredPort(static_cast<std::uint16_t>(port));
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
    EXPECT_EQ(app.httpServer()->port(), port);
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
