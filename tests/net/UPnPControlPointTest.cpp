#include <gtest/gtest.h>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/HTTPServer.h"
#include "kit/net/UPnPControlPoint.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

using kit::net::UPnPControlPoint;

namespace {

bool runUntil(const std::function<bool()>& done, double seconds = 30) {
    return kit::RunLoop::main().runUntil(done, seconds);
}

struct CountingObserver : kit::net::UPnPDeviceDatabaseObserver {
    int will = 0, did = 0;
    void deviceDatabaseWillUpdate() override { ++will; }
    void deviceDatabaseDidUpdate() override { ++did; }
};

// Sends an action and waits for its answer.
UPnPControlPoint::ActionResult call(const std::string& udn, const std::string& service, const std::string& action,
                                    UPnPControlPoint::Arguments in, std::vector<std::string> out = {}) {
    std::optional<UPnPControlPoint::ActionResult> result;
    UPnPControlPoint::shared().sendAction(udn, service, action, std::move(in), std::move(out),
                                          [&](const UPnPControlPoint::ActionResult& r) { result = r; });
    EXPECT_TRUE(runUntil([&] { return result.has_value(); })) << action;
    return result.value_or(UPnPControlPoint::ActionResult{});
}

std::string transportState(const std::string& udn) {
    auto r = call(udn, kit::net::kAVTransportService, "GetTransportInfo", {{"InstanceID", "0"}},
                  {"CurrentTransportState"});
    return r.values["CurrentTransportState"];
}

}  // namespace

// SSDP needs multicast, so the test moves its own process into a network namespace of its own
// (every test runs in a process of its own) with gmediarender, a real renderer, on its network.
TEST(UPnPControlPoint, FindsARendererAndDrivesItsTransportAndVolume) {
    if (auto why = qvtest::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    qvtest::TestHome env;
    qvtest::TempDir media;
    qvtest::makeMedia(media / "clip.mp4", "mp4", {.seconds = 20});
    kit::net::HTTPServer files;
    files.setDocumentRoot(media.path());
    files.setInterface(qvtest::kPrivateAddress);
    files.setEphemeralPort(true);
    ASSERT_TRUE(files.start());

    qvtest::GMediaRender renderer(qvtest::kPrivateInterface, qvtest::kPrivateAddress, "Living Room", "5a1d0c2e-0000-4000-8000-000000000001");
    ASSERT_NE(renderer.port(), 0) << renderer.log();
    auto& cp = UPnPControlPoint::shared();
    CountingObserver observer;
    cp.addObserver(&observer);
    auto list = cp.rootDevices();
    std::string error;
    ASSERT_TRUE(cp.startOnInterface(qvtest::kPrivateInterface, &error)) << error;
    EXPECT_TRUE(cp.isSearching());
    ASSERT_TRUE(qvtest::GMediaRender::discover([&] { return cp.deviceWithUDN(renderer.udn()) != nullptr; }))
        << renderer.log();
    auto device = cp.deviceWithUDN(renderer.udn());
    EXPECT_EQ(device->deviceType, kit::net::kMediaRendererDeviceType);
    EXPECT_EQ(device->friendlyName, "Living Room");
    EXPECT_TRUE(device->hasService(kit::net::kAVTransportService));
    EXPECT_TRUE(device->hasService(kit::net::kRenderingControlService));
    EXPECT_FALSE(device->hasService("urn:schemas-upnp-org:service:ContentDirectory:1"));
    EXPECT_EQ(list, cp.rootDevices()) << "the list is changed in place";
    EXPECT_GE(observer.will, 1);
    EXPECT_EQ(observer.will, observer.did);

    std::vector<std::string> states;
    auto subscription = cp.subscribe(renderer.udn(), kit::net::kAVTransportService, {"LastChange"},
                                     [&](const std::string& variable, const std::string& value) {
                                         EXPECT_EQ(variable, "LastChange");
                                         auto values = kit::net::parseLastChange(value);
                                         if (values && values->count("TransportState"))
                                             states.push_back((*values)["TransportState"]);
                                     });
    const std::string uri = "http://" + std::string(qvtest::kPrivateAddress) + ":" + std::to_string(files.port()) + "/clip.mp4";
    auto set = call(renderer.udn(), kit::net::kAVTransportService, "SetAVTransportURI",
                    {{"InstanceID", "0"}, {"CurrentURI", uri}, {"CurrentURIMetaData", ""}});
    EXPECT_TRUE(set.ok) << set.error;
    EXPECT_TRUE(call(renderer.udn(), kit::net::kAVTransportService, "Play", {{"InstanceID", "0"}, {"Speed", "1"}}).ok);
    EXPECT_TRUE(runUntil([&] { return transportState(renderer.udn()) == "PLAYING"; })) << renderer.log();
    EXPECT_TRUE(runUntil([&] { return std::count(states.begin(), states.end(), "PLAYING") > 0; }))
        << "the renderer's events arrive\n" << renderer.log();
    auto position = call(renderer.udn(), kit::net::kAVTransportService, "GetPositionInfo", {{"InstanceID", "0"}},
                         {"TrackURI", "TrackDuration", "RelTime"});
    EXPECT_TRUE(position.ok) << position.error;
    EXPECT_EQ(position.values["TrackURI"], uri);
    EXPECT_TRUE(kit::net::parseUPnPTime(position.values["RelTime"]).has_value()) << position.values["RelTime"];

    EXPECT_TRUE(call(renderer.udn(), kit::net::kAVTransportService, "Pause", {{"InstanceID", "0"}}).ok);
    EXPECT_TRUE(runUntil([&] { return transportState(renderer.udn()) == "PAUSED_PLAYBACK"; }));
    auto seek = call(renderer.udn(), kit::net::kAVTransportService, "Seek",
                     {{"InstanceID", "0"}, {"Unit", "REL_TIME"}, {"Target", kit::net::formatUPnPTime(5)}});
    EXPECT_TRUE(seek.ok) << seek.error;
    EXPECT_TRUE(call(renderer.udn(), kit::net::kAVTransportService, "Stop", {{"InstanceID", "0"}}).ok);
    EXPECT_TRUE(runUntil([&] { return transportState(renderer.udn()) == "STOPPED"; }));

    EXPECT_TRUE(call(renderer.udn(), kit::net::kRenderingControlService, "SetVolume",
                     {{"InstanceID", "0"}, {"Channel", "Master"}, {"DesiredVolume", "30"}})
                    .ok);
    auto volume = call(renderer.udn(), kit::net::kRenderingControlService, "GetVolume",
                       {{"InstanceID", "0"}, {"Channel", "Master"}}, {"CurrentVolume"});
    EXPECT_EQ(volume.values["CurrentVolume"], "30");

    // Actions sent together reach the renderer one after another, in order.
    std::vector<std::string> answered;
    auto record = [&](std::string name) { return [&answered, name](const auto&) { answered.push_back(name); }; };
    const std::string second = uri + "?again";
    cp.sendAction(renderer.udn(), kit::net::kAVTransportService, "Stop", {{"InstanceID", "0"}}, {}, record("Stop"));
    cp.sendAction(renderer.udn(), kit::net::kAVTransportService, "SetAVTransportURI",
                  {{"InstanceID", "0"}, {"CurrentURI", second}, {"CurrentURIMetaData", ""}}, {}, record("Set"));
    cp.sendAction(renderer.udn(), kit::net::kAVTransportService, "Play", {{"InstanceID", "0"}, {"Speed", "1"}}, {},
                  record("Play"));
    ASSERT_TRUE(runUntil([&] { return answered.size() == 3; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"Stop", "Set", "Play"}));
    EXPECT_TRUE(runUntil([&] { return transportState(renderer.udn()) == "PLAYING"; }));
    EXPECT_EQ(call(renderer.udn(), kit::net::kAVTransportService, "GetPositionInfo", {{"InstanceID", "0"}}, {"TrackURI"})
                  .values["TrackURI"],
              second);

    // A fault comes back with its UPnP code.
    auto bad = call(renderer.udn(), kit::net::kAVTransportService, "NoSuchAction", {{"InstanceID", "0"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.errorCode, 0) << bad.error;

    cp.unsubscribe(subscription);
    EXPECT_FALSE(cp.isSubscribed(subscription));
    cp.stop();
    EXPECT_TRUE(cp.rootDevices()->empty());
    EXPECT_EQ(observer.will, observer.did);
    cp.removeObserver(&observer);
}

// gupnp loses an event that comes before the answer to its SUBSCRIBE. With the initial event lost
// and the renderer idle, nothing else would ever come; the subscription is made again instead.
// Here every event is lost until then, whatever the renderer sends while it starts.
TEST(UPnPControlPoint, ASubscriptionThatHearsNoInitialEventIsMadeAgain) {
    if (auto why = qvtest::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    qvtest::TestHome env;
    qvtest::GMediaRender renderer(qvtest::kPrivateInterface, qvtest::kPrivateAddress, "Den", "5a1d0c2e-0000-4000-8000-000000000002");
    ASSERT_NE(renderer.port(), 0) << renderer.log();
    auto& cp = UPnPControlPoint::shared();
    ASSERT_TRUE(cp.startOnInterface(qvtest::kPrivateInterface));
    ASSERT_TRUE(qvtest::GMediaRender::discover([&] { return cp.deviceWithUDN(renderer.udn()) != nullptr; }))
        << renderer.log();
    cp.loseEventsUntilResubscribedForTesting();
    std::vector<std::string> states;
    cp.subscribe(renderer.udn(), kit::net::kAVTransportService, {"LastChange"},
                 [&](const std::string&, const std::string& value) {
                     auto values = kit::net::parseLastChange(value);
                     if (values && values->count("TransportState")) states.push_back((*values)["TransportState"]);
                 });
    ASSERT_TRUE(runUntil([&] { return !states.empty(); })) << renderer.log();
    auto log = renderer.log();
    std::size_t subscriptions = 0;
    for (auto at = log.find("Subscription request"); at != std::string::npos; at = log.find("Subscription request", at + 1))
        ++subscriptions;
    EXPECT_GE(subscriptions, 2u) << log;
    cp.stop();
}

TEST(UPnPControlPoint, AnActionForAnUnknownDeviceFailsOnTheMainLoop) {
    qvtest::TestHome env;
    auto& cp = UPnPControlPoint::shared();
    std::optional<UPnPControlPoint::ActionResult> result;
    cp.sendAction("uuid:nobody", kit::net::kAVTransportService, "Play", {{"InstanceID", "0"}}, {},
                  [&](const UPnPControlPoint::ActionResult& r) { result = r; });
    EXPECT_FALSE(result.has_value()) << "never answered from inside the call";
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 5));
    EXPECT_FALSE(result->ok);
    ASSERT_TRUE(cp.startOnInterface("lo"));
    result.reset();
    cp.sendAction("uuid:nobody", kit::net::kAVTransportService, "Play", {{"InstanceID", "0"}}, {},
                  [&](const UPnPControlPoint::ActionResult& r) { result = r; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 5));
    EXPECT_FALSE(result->ok);
    cp.stop();
}

TEST(UPnPControlPoint, ReadsEventDocumentsAndTimes) {
    const std::string event =
        "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID val=\"1\"><TransportState "
        "val=\"STOPPED\"/></InstanceID><InstanceID val=\"0\"><TransportState val=\"PLAYING\"/>"
        "<CurrentTrackURI val=\"http://h/a%20b.mp4\"/></InstanceID></Event>";
    auto values = kit::net::parseLastChange(event);
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)["TransportState"], "PLAYING");
    EXPECT_EQ((*values)["CurrentTrackURI"], "http://h/a%20b.mp4");
    EXPECT_EQ((*kit::net::parseLastChange(event, 1))["TransportState"], "STOPPED");
    EXPECT_FALSE(kit::net::parseLastChange("<Event><InstanceID val=\"0\">"));
    const std::string bomb =
        "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Event><InstanceID val=\"0\">"
        "<TransportState val=\"&x;\"/></InstanceID></Event>";
    auto hostile = kit::net::parseLastChange(bomb);
    if (hostile) EXPECT_EQ((*hostile)["TransportState"].find("root:"), std::string::npos);

    const std::pair<const char*, std::optional<double>> times[] = {
        {"0:00:00", 0.0}, {"0:01:05", 65.0}, {"01:02:03.500", 3723.5}, {"12", 12.0},
        {"", std::nullopt}, {"a:b:c", std::nullopt}, {"1:2:3:4", std::nullopt}, {"NOT_IMPLEMENTED", std::nullopt},
    };
    for (auto [text, seconds] : times) EXPECT_EQ(kit::net::parseUPnPTime(text), seconds) << text;
    EXPECT_EQ(kit::net::formatUPnPTime(3723.9), "1:02:03");
    EXPECT_EQ(kit::net::formatUPnPTime(-3), "0:00:00");
}
