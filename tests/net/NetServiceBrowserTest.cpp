#include <gtest/gtest.h>

#include <algorithm>

#include "kit/foundation/RunLoop.h"
#include "kit/net/BonjourPublisher.h"
#include "kit/net/NetService.h"
#include "kit/net/NetServiceBrowser.h"
#include "tests/support/AvahiDaemon.h"
#include "tests/support/TempDir.h"

namespace {

using kit::net::NetService;
using kit::net::NetServiceBrowser;

struct Recorder : kit::net::NetServiceBrowserDelegate, kit::net::NetServiceDelegate {
    std::vector<std::shared_ptr<NetService>> found, removed;
    std::vector<bool> moreComing;
    int resolvedCount = 0, failedCount = 0;
    kit::Value lastError;

    void netServiceBrowserDidFindServiceMoreComing(NetServiceBrowser&, const std::shared_ptr<NetService>& s,
                                                   bool more) override {
        found.push_back(s);
        moreComing.push_back(more);
    }
    void netServiceBrowserDidRemoveServiceMoreComing(NetServiceBrowser&, const std::shared_ptr<NetService>& s,
                                                     bool more) override {
        removed.push_back(s);
        moreComing.push_back(more);
    }
    void netServiceDidResolveAddress(NetService&) override { ++resolvedCount; }
    void netServiceDidNotResolve(NetService&, const kit::Value& error) override {
        ++failedCount;
        lastError = error;
    }
};

bool runUntil(const std::function<bool()>& done, double seconds = 15) {
    return kit::RunLoop::main().runUntil(done, seconds);
}

std::optional<std::string> firstIPv4(const NetService& s) {
    for (auto& a : s.addresses())
        if (!a.ipv6) return a.address;
    return std::nullopt;
}

// A private daemon and a browser that records what it hears.
struct Browsing {
    explicit Browsing(bool secondInterface = false) : avahi(secondInterface) { browser->setDelegate(recorder); }
    qvtest::TestHome home;
    qvtest::AvahiDaemon avahi;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<NetServiceBrowser> browser = NetServiceBrowser::create();
};

}  // namespace

TEST(NetServiceBrowser, FindsResolvesAndLosesAPublishedService) {
    Browsing b;
    auto& [home, avahi, recorder, browser] = b;
    ASSERT_EQ(avahi.error(), "");
    browser->searchForServicesOfTypeInDomain("_smb._tcp.", "local.");

    auto share = avahi.publish("Büro NAS", "_smb._tcp", 4450, {"path=/media"});
    ASSERT_TRUE(share->established());
    ASSERT_TRUE(runUntil([&] { return !recorder->found.empty(); }));
    auto service = recorder->found.front();
    EXPECT_EQ(service->name(), "Büro NAS");
    EXPECT_EQ(service->type(), "_smb._tcp.");
    EXPECT_EQ(service->domain(), "local.");
    EXPECT_FALSE(service->TXTRecordData().has_value()) << "nothing is known before a resolution";
    EXPECT_FALSE(recorder->moreComing.back()) << "the last call of a batch ends it";

    service->setDelegate(recorder);
    service->resolveWithTimeout(0);
    ASSERT_TRUE(runUntil([&] { return recorder->resolvedCount > 0; }));
    EXPECT_EQ(service->hostName(), "qvtest.local.");
    EXPECT_EQ(service->port(), 4450);
    EXPECT_EQ(firstIPv4(*service), qvtest::AvahiDaemon::kLoopbackAddress);
    EXPECT_EQ(service->TXTRecordData(), std::string("\x0bpath=/media"));
    EXPECT_FALSE(service->isResolving());

    share->unpublish();
    ASSERT_TRUE(runUntil([&] { return !recorder->removed.empty(); }));
    EXPECT_EQ(recorder->removed.front(), service) << "a removal names the object that was found";
    EXPECT_TRUE(browser->services().empty());
}

TEST(NetServiceBrowser, AServiceOnTwoInterfacesIsReportedTwice) {
    Browsing b(/*secondInterface=*/true);
    auto& [home, avahi, recorder, browser] = b;
    ASSERT_EQ(avahi.error(), "");
    auto share = avahi.publish("Twice", "_afpovertcp._tcp", 548);
    browser->searchForServicesOfTypeInDomain("_afpovertcp._tcp", "local");
    ASSERT_TRUE(runUntil([&] { return recorder->found.size() >= 2; }));
    EXPECT_EQ(recorder->found[0]->name(), "Twice");
    EXPECT_EQ(recorder->found[1]->name(), "Twice");
    EXPECT_NE(recorder->found[0]->interfaceIndex(), recorder->found[1]->interfaceIndex());

    // Each resolves to the address of its own interface.
    std::vector<std::string> addresses;
    for (auto& s : recorder->found) {
        s->setDelegate(recorder);
        s->resolve();
    }
    ASSERT_TRUE(runUntil([&] { return recorder->resolvedCount == 2; }));
    for (auto& s : recorder->found) addresses.push_back(firstIPv4(*s).value_or(""));
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string>{qvtest::AvahiDaemon::kSecondAddress,
                                                    qvtest::AvahiDaemon::kLoopbackAddress}));
}

TEST(NetServiceBrowser, AStoppedSearchReportsNothingMore) {
    Browsing b;
    auto& [home, avahi, recorder, browser] = b;
    ASSERT_EQ(avahi.error(), "");
    browser->searchForServicesOfTypeInDomain("_nfs._tcp.", "local.");
    browser->stop();
    auto share = avahi.publish("Late", "_nfs._tcp", 2049);
    kit::RunLoop::main().runFor(1.0);
    EXPECT_TRUE(recorder->found.empty());

    // Searching again finds it.
    browser->searchForServicesOfTypeInDomain("_nfs._tcp.", "local.");
    ASSERT_TRUE(runUntil([&] { return !recorder->found.empty(); }));
    EXPECT_EQ(recorder->found.front()->name(), "Late");
}

TEST(NetService, AServiceNobodyAnnouncesFailsAtItsTimeout) {
    qvtest::TestHome home;
    qvtest::AvahiDaemon avahi;
    ASSERT_EQ(avahi.error(), "");
    auto recorder = std::make_shared<Recorder>();
    auto service = NetService::initWithDomainTypeName("local.", "_smb._tcp.", "Nobody");
    service->setDelegate(recorder);
    service->resolveWithTimeout(1.0);
    ASSERT_TRUE(runUntil([&] { return recorder->failedCount > 0; }));
    EXPECT_EQ(recorder->resolvedCount, 0);
    EXPECT_EQ(recorder->lastError[kit::net::NetServicesErrorCode].toInteger(), kit::net::NetServicesTimeoutError);
    EXPECT_FALSE(service->isResolving());
}

TEST(NetService, TXTRecordDataIsDNSWireForm) {
    EXPECT_EQ(NetService::dataFromTXTRecordDictionary({}), std::string(1, '\0'));
    EXPECT_EQ(NetService::dataFromTXTRecordDictionary({{"a", "1"}, {"path", "/x"}}), std::string("\x03" "a=1\x07path=/x"));
}

TEST(BonjourPublisher, ItsServiceIsFoundAndGoesWithIt) {
    Browsing b;
    auto& [home, avahi, recorder, browser] = b;
    ASSERT_EQ(avahi.error(), "");
    browser->searchForServicesOfTypeInDomain("_http._tcp.", "local.");
    auto publisher = std::make_unique<kit::net::BonjourPublisher>("Relay Test", "_http._tcp.", "local.", 12345);
    ASSERT_TRUE(runUntil([&] { return !recorder->found.empty(); }));
    EXPECT_EQ(recorder->found.front()->name(), "Relay Test");
    EXPECT_TRUE(runUntil([&] { return publisher->publishedName() == "Relay Test"; }));
    publisher.reset();
    ASSERT_TRUE(runUntil([&] { return !recorder->removed.empty(); }));
}
