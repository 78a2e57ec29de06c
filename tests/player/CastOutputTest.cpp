#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/player/MainViewController.h"
#include "app/servers/StreamRelay.h"
#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/AvahiDaemon.h"
#include "tests/support/FakeCastReceiver.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/Peers.h"
#include "tests/support/RawHttpClient.h"

using playertest::PlayerHarness;

namespace {

// A private network of the test's own (the process moves into a network namespace of its own, so
// port 11111 is its own), a private Avahi daemon, and a fake Cast receiver written for the tests,
// published as "_googlecast._tcp." (it resolves to the loopback address, where the fake listens).
struct CastNetwork {
    explicit CastNetwork(const std::string& applicationID = castReceiverAppID) {
        skipReason = qvtest::enterPrivateNetwork();
        if (!skipReason.empty()) return;
        kit::net::WifiInterface::configure(qvtest::kPrivateInterface);
        avahi = std::make_unique<qvtest::AvahiDaemon>();
        if (!avahi->error().empty()) {
            skipReason = avahi->error();
            return;
        }
        receiver = std::make_unique<qvtest::FakeCastReceiver>(applicationID);
        service = avahi->publish("Chromecast-7c1e", "_googlecast._tcp", receiver->port(),
                                 {"id=7c1e55", "fn=Living Room TV", "md=Chromecast"});
    }
    std::string skipReason;
    std::unique_ptr<qvtest::AvahiDaemon> avahi;
    std::unique_ptr<qvtest::FakeCastReceiver> receiver;
    std::unique_ptr<qvtest::AvahiDaemon::Publication> service;
};

std::string mediaRoot() {
    auto root = DocumentDirectory::currentDocumentDirectory();
    kit::FileManager::createDirectory(root + "/Movies", true);
    return root;
}

nlohmann::json lastLoad(const qvtest::FakeCastReceiver& r) { return nlohmann::json::parse(r.snapshot().lastLoad); }

// Chooses the device in the Cast sheet and waits for the load.
void castTo(PlayerHarness& h, PlayerCasting& screen, const qvtest::FakeCastReceiver& receiver) {
    ASSERT_TRUE(h.driver().runUntil([&] { return screen.castView && !screen.castView->isHidden(); }, 30))
        << "the device is found";
    h.driver().tap(*screen.chromecastButton);
    auto sheet = h.driver().actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tag(), PlayerCasting::kCastSheetTag);
    EXPECT_EQ(sheet->title(), "Chromecast Device");
    h.driver().pressActionSheetButton("Living Room TV");
    ASSERT_TRUE(h.driver().runUntil([&] { return receiver.snapshot().fetchStatuses.size() == 2; }, 30))
        << "the receiver loads and fetches the media";
}

}  // namespace

TEST(CastOutput, EnginePlayerCastsALocalFileMirrorsTheHUDAndDisconnects) {
    CastNetwork net;
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    PlayerHarness h("tablet");
    kit::UserDefaults::standardUserDefaults().setObject("Chromecast Out", kit::Value("YES"));
    const std::string path = mediaRoot() + "/Movies/a b.mkv";
    qvtest::makeMedia(path, "mkv", {.seconds = 30});
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(path));
        s.setFilePath(path);
    });
    ASSERT_TRUE(h.waitUntilPlaying(30));
    ASSERT_NE(p.castView, nullptr);
    EXPECT_EQ(p.castView->center(), (kit::Point{p.view()->bounds().width() - 125, 170}));
    castTo(h, p, *net.receiver);

    auto load = lastLoad(*net.receiver);
    ASSERT_NE(p.httpServer, nullptr);
    EXPECT_EQ(load["media"]["contentId"], "http://10.1.2.3:11111/" + p.httpServer->token() + "/Movies/a%20b.mkv");
    EXPECT_EQ(load["media"]["contentType"], "video/m4v");
    EXPECT_EQ(load["autoplay"], true);
    auto seen = net.receiver->snapshot();
    EXPECT_EQ(seen.fetchStatuses, (std::vector<int>{206, 206}));
    EXPECT_TRUE(seen.fetched == qvtest::readFile(path)) << "the receiver fetched the file's bytes in two ranges";
    EXPECT_EQ(seen.fetched.size(), qvtest::readFile(path).size());
    EXPECT_TRUE(net.receiver->sawMessage("receiver LAUNCH"));
    ASSERT_TRUE(h.driver().runUntil([&] { return p.mediaControlChannel && p.mediaControlChannel->hasPlayerState(); }, 30));
    EXPECT_EQ(p.chromecastButton->currentImage()->name(), "cast_on.png");

    // "Chromecast Out" on: local playback goes on, and the HUD's actions reach the device.
    h.driver().runUntil([] { return false; }, 3);
    EXPECT_TRUE(p._mediaPlayer->isPlaying());
    p.togglePlayOrPause();
    ASSERT_TRUE(h.driver().runUntil([&] { return net.receiver->snapshot().playerState == "PAUSED"; }, 30));
    EXPECT_TRUE(net.receiver->sawMessage("media SEEK"));
    p.goForward();
    ASSERT_TRUE(h.driver().runUntil([&] { return net.receiver->snapshot().playerState == "PLAYING"; }, 30));
    EXPECT_GE(net.receiver->snapshot().currentTime, 60) << "the device jumped by the forward length";

    // The sheet now names the device; "Disconnect" ends the media, the application and the connection.
    h.driver().tap(*p.chromecastButton);
    auto sheet = h.driver().actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Casting to Living Room TV");
    const int port = p.httpServer->port();
    h.driver().pressActionSheetButton("Disconnect");
    EXPECT_FALSE(p.selectedDevice.has_value());
    EXPECT_EQ(p.deviceManager, nullptr);
    EXPECT_EQ(p.httpServer, nullptr);
    EXPECT_FALSE(qvtest::accepts(qvtest::kPrivateAddress, port));
    EXPECT_EQ(p.chromecastButton->currentImage()->name(), "cast_off.png");
    ASSERT_TRUE(h.driver().runUntil([&] { return !net.receiver->snapshot().connected; }, 30));
    EXPECT_TRUE(net.receiver->sawMessage("media STOP"));
    EXPECT_TRUE(net.receiver->sawMessage("receiver STOP"));
    EXPECT_TRUE(net.receiver->sawMessage("connection CLOSE"));
    EXPECT_FALSE(net.receiver->snapshot().applicationRunning);
    EXPECT_FALSE(p.castView->isHidden()) << "the panel stays while the device is found";
}

TEST(CastOutput, SecondPlayerPausesAfterTheLoadAndKeepsTheServerWhenTheRendererStops) {
    CastNetwork net;
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    qvtest::GMediaRender renderer(qvtest::kPrivateInterface, qvtest::kPrivateAddress, "Kitchen",
                                  "5a1d0c2e-0000-4000-8000-0000000000c5");
    ASSERT_NE(renderer.port(), 0) << renderer.log();
    ASSERT_TRUE(UPnPControlPoint::shared().startOnInterface(qvtest::kPrivateInterface));
    PlayerHarness h("phone");
    const std::string path = mediaRoot() + "/Movies/clip.mp4";
    qvtest::makeMedia(path, "mp4", {.seconds = 30});
    auto second = std::make_shared<MainViewController>();
    second->setFilePath(path);
    h.environment().show(second);
    ASSERT_TRUE(h.driver().runUntil([&] { return second->isPlaying; }, 30));
    castTo(h, *second, *net.receiver);
    EXPECT_EQ(lastLoad(*net.receiver)["media"]["contentId"],
              "http://10.1.2.3:11111/" + second->httpServer->token() + "/Movies/clip.mp4");

    // "Chromecast Out" off: 2.5 s after the load the local player pauses.
    EXPECT_TRUE(h.driver().runUntil([&] { return !second->isPlaying; }, 30));
    EXPECT_EQ(second->playPauseButton->currentImage()->name(), "Play.png");

    // A renderer chosen meanwhile, then disconnected: the server the Cast device uses stays.
    ASSERT_TRUE(qvtest::GMediaRender::discover([&] { return !second->upnpView->isHidden(); }));
    second->selectedUpnpDevice = second->mUpnpDevices.front();
    second->castUPNPMedia(second->castItemText());
    EXPECT_TRUE(second->httpServer->isUsedBy(CastFileServer::Client::Renderer));
    second->stopCastUPNP();
    second->selectedUpnpDevice.reset();
    ASSERT_NE(second->httpServer, nullptr);
    const std::string token = second->httpServer->token();
    qvtest::RawHttpClient client(second->httpServer->port(), qvtest::kPrivateAddress);
    client.send("GET /" + token + "/Movies/clip.mp4 HTTP/1.1\r\nRange: bytes=0-9\r\n\r\n");
    EXPECT_EQ(client.read().status, 206) << "the Cast device can still fetch its file";

    second->disconnectFromDevice();
    EXPECT_EQ(second->httpServer, nullptr) << "no device uses it any more";
    UPnPControlPoint::shared().stop();
}

TEST(CastOutput, AReceiverThatCannotLaunchTheApplicationGivesAnErrorAndResets) {
    CastNetwork net("00000000");  // knows another application only
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    PlayerHarness h("phone");
    const std::string path = mediaRoot() + "/clip.mkv";
    qvtest::makeMedia(path, "mkv", {.seconds = 10});
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(path));
        s.setFilePath(path);
    });
    ASSERT_TRUE(h.driver().runUntil([&] { return p.castView && !p.castView->isHidden(); }, 30));
    h.driver().tap(*p.chromecastButton);
    h.driver().pressActionSheetButton("Living Room TV");
    ASSERT_TRUE(h.driver().runUntil([&] { return h.driver().alert() != nullptr; }, 30));
    auto alert = h.driver().alert();
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "The receiver application could not be launched.");
    h.driver().pressAlertButton("OK");
    EXPECT_FALSE(p.selectedDevice.has_value());
    EXPECT_EQ(p.deviceManager, nullptr);
    EXPECT_EQ(p.chromecastButton->currentImage()->name(), "cast_off.png");
    EXPECT_EQ(p.httpServer, nullptr);
}

TEST(CastOutput, TheHandOverToTheSecondPlayerReconnectsAndCastsTheNewFile) {
    CastNetwork net;
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    PlayerHarness h("phone");
    const std::string root = mediaRoot();
    qvtest::makeMedia(root + "/1.mkv", "mkv", {.seconds = 30});
    qvtest::makeMedia(root + "/2.mp4", "mp4", {.seconds = 30});
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(root + "/1.mkv"));
        s.setFilePath(root + "/1.mkv");
    });
    castTo(h, p, *net.receiver);
    ASSERT_TRUE(h.driver().runUntil([&] { return p.isCasting(); }, 30));
    p.goNext();  // a QuickTime-type file: the second player takes over
    MainViewController* second = nullptr;
    ASSERT_TRUE(h.driver().runUntil([&] { return (second = h.driver().screen<MainViewController>()) != nullptr; }, 30));
    ASSERT_TRUE(h.driver().runUntil(
        [&] {
            auto s = net.receiver->snapshot();
            return s.connections == 2 && s.lastLoad.find("/2.mp4") != std::string::npos;
        },
        30))
        << "the new screen connects again to the same device and loads its file";
    EXPECT_FALSE(second->castDisplay) << "the reconnection is tried once";
    EXPECT_TRUE(second->isCasting());
}

TEST(CastOutput, AnSMBItemReachesTheDeviceThroughTheRelayWithATokenAndNoLogin) {
    CastNetwork net;
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    PlayerHarness h("phone");
    auto& relay = StreamRelay::shared();
    ASSERT_TRUE(relay.start());
    const std::string item = "smb://mona:pa55word@10.1.2.99/films/a%20b.mkv";
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::parse(item));
        s.setIsBrowserFile(true);
    });
    castTo(h, p, *net.receiver);
    const std::string contentId = lastLoad(*net.receiver)["media"]["contentId"];
    EXPECT_EQ(contentId.rfind("http://10.1.2.3:", 0), 0u) << contentId;
    EXPECT_NE(contentId.find("/readfile?protocol=smb&src="), std::string::npos) << contentId;
    EXPECT_NE(contentId.find("&token="), std::string::npos) << contentId;
    EXPECT_EQ(contentId.find("pa55word"), std::string::npos) << "no credential leaves the device: " << contentId;
    EXPECT_EQ(contentId.find("mona"), std::string::npos) << contentId;
    // The local player moved to the relay on the loopback address, without the login either.
    const std::string local = h.playingURL();
    EXPECT_EQ(local.rfind("http://127.0.0.1:" + std::to_string(relay.port()) + "/readfile?protocol=smb&src=", 0), 0u)
        << local;
    EXPECT_EQ(local.find("pa55word"), std::string::npos) << local;
    EXPECT_NE(relay.networkServer(), nullptr) << "the relay listens on the network for the cast";
    p.disconnectFromDevice();
    EXPECT_EQ(relay.networkServer(), nullptr) << "and no longer once casting ends";
    relay.stop();
}
