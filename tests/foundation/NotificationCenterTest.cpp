#include <gtest/gtest.h>

#include <thread>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

using kit::NotificationCenter;

TEST(NotificationCenter, MainThreadPostReachesMatchingObserversBeforeReturning) {
    qvtest::TestHome env;
    auto& nc = NotificationCenter::defaultCenter();
    int a = 0, b = 0, sender = 0, otherSender = 0;
    std::string seenInfo;
    nc.addObserver(&a, "gotoDownloadFolder", nullptr, [&](const kit::Notification& n) {
        ++a;
        seenInfo = n.userInfo["k"].str();
    });
    nc.addObserver(&b, "gotoDownloadFolder", &sender, [&](const kit::Notification&) { ++b; });
    nc.postNotificationName("gotoDownloadFolder", &otherSender, kit::Value::dictionary({{"k", "v"}}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);  // limited to another sender
    nc.postNotificationName("gotoDownloadFolder", &sender);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(seenInfo, "");
    nc.removeObserver(&a);
    nc.removeObserver(&b);
    nc.postNotificationName("gotoDownloadFolder");
    EXPECT_EQ(a, 2);
}

TEST(NotificationCenter, PostFromAnotherThreadIsDeliveredOnTheMainThread) {
    qvtest::TestHome env;
    auto& nc = NotificationCenter::defaultCenter();
    int token = 0;
    bool onMain = false;
    int count = 0;
    nc.addObserver(&token, "NewFileUploaded", nullptr, [&](const kit::Notification&) {
        onMain = kit::RunLoop::isMainThread();
        ++count;
    });
    std::thread([&] { nc.postNotificationName("NewFileUploaded"); }).join();
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return count == 1; }, 5));
    EXPECT_TRUE(onMain);
    nc.removeObserver(&token);
}

TEST(NotificationCenter, ObserverRemovedOrGoneIsNeverCalledEvenWithPostsInFlight) {
    qvtest::TestHome env;
    auto& nc = NotificationCenter::defaultCenter();
    int calls = 0;
    {
        auto screen = std::make_shared<int>(0);
        nc.addObserver(screen, "LocalhostAdressesResolved", nullptr, [&](const kit::Notification&) { ++calls; });
        std::thread([&] { nc.postNotificationName("LocalhostAdressesResolved"); }).join();
        // the screen goes away while the notification is on its way to the main loop
    }
    kit::RunLoop::main().runPending();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(nc.observerCount("LocalhostAdressesResolved"), 0u);

    int token = 0;
    nc.addObserver(&token, "x", nullptr, [&](const kit::Notification&) { ++calls; });
    std::thread([&] { nc.postNotificationName("x"); }).join();
    nc.removeObserver(&token, "x");
    kit::RunLoop::main().runPending();
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, AnObserverMayRemoveAnotherDuringDelivery) {
    qvtest::TestHome env;
    auto& nc = NotificationCenter::defaultCenter();
    int first = 0, second = 0;
    int secondCalls = 0;
    nc.addObserver(&first, "n", nullptr, [&](const kit::Notification&) { nc.removeObserver(&second); });
    nc.addObserver(&second, "n", nullptr, [&](const kit::Notification&) { ++secondCalls; });
    nc.postNotificationName("n");
    EXPECT_EQ(secondCalls, 0);
    nc.removeObserver(&first);
}
