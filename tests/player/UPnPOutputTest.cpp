#include <gtest/gtest.h>

#include <regex>

#include "app/player/MainViewController.h"
#include "app/player/PlayBack.h"
#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/Peers.h"

using playertest::PlayerHarness;

namespace {

using kit::net::kAVTransportService;

// One answer of the renderer, waited for.
std::map<std::string, std::string> ask(kit::testing::Driver& driver, const std::string& udn, const std::string& action,
                                       std::vector<std::string> results) {
    std::optional<UPnPControlPoint::ActionResult> answer;
    UPnPControlPoint::shared().sendAction(udn, kAVTransportService, action, {{"InstanceID", "0"}}, std::move(results),
                                          [&](const UPnPControlPoint::ActionResult& r) { answer = r; });
    driver.runUntil([&] { return answer.has_value(); }, 30);
    return answer ? answer->values : std::map<std::string, std::string>{};
}

std::string stateOf(kit::testing::Driver& driver, const std::string& udn) {
    return ask(driver, udn, "GetTransportInfo", {"CurrentTransportState"})["CurrentTransportState"];
}

std::string trackOf(kit::testing::Driver& driver, const std::string& udn) {
    return ask(driver, udn, "GetPositionInfo", {"TrackURI"})["TrackURI"];
}

// A renderer (gmediarender) on a private network of the test's own, with the control point on it:
// the process moves into a network namespace of its own, so port 11111 is its own too.
struct RendererNetwork {
    RendererNetwork() {
        skipReason = qvtest::enterPrivateNetwork();
        if (!skipReason.empty()) return;
        kit::net::WifiInterface::configure(qvtest::kPrivateInterface);
        renderer = std::make_unique<qvtest::GMediaRender>(qvtest::kPrivateInterface, qvtest::kPrivateAddress,
                                                          "Living Room", "5a1d0c2e-0000-4000-8000-0000000000a1");
    }
    ~RendererNetwork() { UPnPControlPoint::shared().stop(); }
    bool start(std::string* why) {
        if (renderer->port() == 0) {
            *why = "gmediarender did not start: " + renderer->log();
            return false;
        }
        return UPnPControlPoint::shared().startOnInterface(qvtest::kPrivateInterface, why);
    }
    std::string skipReason;
    std::unique_ptr<qvtest::GMediaRender> renderer;
};

}  // namespace

TEST(UPnPOutput, WithoutRenderersThePanelStaysHiddenAndItsButtonDoesNothing) {
    PlayerHarness h("phone");
    playertest::makeClips(h.documents(), {"clip.mkv"}, 3);
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(h.documents() + "/clip.mkv"));
        s.setFilePath(h.documents() + "/clip.mkv");
    });
    ASSERT_NE(p.upnpView, nullptr);
    EXPECT_TRUE(p.upnpView->isHidden());
    EXPECT_EQ(p.upnpCastButton->currentImage()->name(), "upnp_off.png");
    p.chooseUpnpDevice();
    h.driver().settle();
    EXPECT_EQ(h.driver().actionSheet(), nullptr);
    // A device that is no renderer does not show the panel either.
    EXPECT_TRUE(PlayerCasting::getRenderDevices().empty());
}

TEST(UPnPOutput, EnginePlayerSendsTheLocalFileToARendererAndStopsIt) {
    RendererNetwork net;
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    PlayerHarness h("tablet");
    const std::string folder = DocumentDirectory::currentDocumentDirectory() + "/Movies";
    kit::FileManager::createDirectory(folder, true);
    qvtest::makeMedia(folder + "/a b.mkv", "mkv", {.seconds = 30});
    qvtest::makeMedia(folder + "/c.mkv", "mkv", {.seconds = 30});
    std::string why;
    ASSERT_TRUE(net.start(&why)) << why;
    const std::string udn = net.renderer->udn();

    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(folder + "/a b.mkv"));
        s.setFilePath(folder + "/a b.mkv");
    });
    ASSERT_TRUE(h.waitUntilPlaying(30));
    ASSERT_TRUE(qvtest::GMediaRender::discover([&] { return !p.upnpView->isHidden(); }))
        << "the renderer is found\n" << net.renderer->log();
    EXPECT_EQ(p.upnpView->center(), (kit::Point{p.view()->bounds().width() - 125, 130}));

    h.driver().tap(*p.upnpCastButton);
    auto sheet = h.driver().actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tag(), PlayerCasting::kUPnPSheetTag);
    EXPECT_EQ(sheet->title(), "UPnP Device");
    h.driver().pressActionSheetButton("Living Room");
    ASSERT_EQ(p.selectedUpnpDevice->udn, udn);
    EXPECT_EQ(p.upnpCastButton->currentImage()->name(), "upnp_on.png");
    ASSERT_NE(p.httpServer, nullptr);
    const std::string expected = "http://10.1.2.3:11111/" + p.httpServer->token() + "/Movies/a%20b.mkv";
    EXPECT_TRUE(h.driver().runUntil([&] { return stateOf(h.driver(), udn) == "PLAYING"; }, 30))
        << net.renderer->log();
    EXPECT_EQ(trackOf(h.driver(), udn), expected);
    EXPECT_TRUE(PlayBack::GetInstance().isObserving(udn));
    // Half a second later the local player pauses.
    EXPECT_TRUE(h.driver().runUntil([&] { return !p._mediaPlayer->isPlaying(); }, 10));

    // The next file of the folder goes to the renderer too; the old one is no longer served.
    p.goNext();
    const std::string next = "http://10.1.2.3:11111/" + p.httpServer->token() + "/Movies/c.mkv";
    EXPECT_TRUE(h.driver().runUntil([&] { return trackOf(h.driver(), udn) == next; }, 30));
    EXPECT_FALSE(p.httpServer->isShared("Movies/a b.mkv"));

    // The sheet now offers the disconnection, which stops the renderer and the server.
    h.driver().tap(*p.upnpCastButton);
    sheet = h.driver().actionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Casting to Living Room");
    h.driver().pressActionSheetButton("Disconnect");
    EXPECT_EQ(p.selectedUpnpDevice, nullptr);
    EXPECT_EQ(p.httpServer, nullptr);
    EXPECT_EQ(p.upnpCastButton->currentImage()->name(), "upnp_off.png");
    EXPECT_TRUE(h.driver().runUntil([&] { return stateOf(h.driver(), udn) == "STOPPED"; }, 30));
}

TEST(UPnPOutput, TheRendererFollowsTheHandOverToTheSecondPlayerAndStopsWhenItLeaves) {
    RendererNetwork net;
    if (!net.skipReason.empty()) GTEST_SKIP() << net.skipReason;
    PlayerHarness h("phone");
    kit::UserDefaults::standardUserDefaults().setObject("AVPlayer", kit::Value("YES"));
    const std::string root = DocumentDirectory::currentDocumentDirectory();
    kit::FileManager::createDirectory(root, true);
    qvtest::makeMedia(root + "/1.mkv", "mkv", {.seconds = 30});
    qvtest::makeMedia(root + "/2.mp4", "mp4", {.seconds = 30});
    std::string why;
    ASSERT_TRUE(net.start(&why)) << why;
    const std::string udn = net.renderer->udn();
    auto& p = h.open([&](QuorivistaMovieViewController& s) {
        s.setUrl(kit::URL::fileURL(root + "/1.mkv"));
        s.setFilePath(root + "/1.mkv");
    });
    ASSERT_TRUE(qvtest::GMediaRender::discover([&] { return !p.mUpnpDevices.empty(); })) << net.renderer->log();
    p.selectedUpnpDevice = p.mUpnpDevices.front();
    p.castUPNPMedia(p.castItemText());
    EXPECT_TRUE(h.driver().runUntil([&] { return std::regex_search(trackOf(h.driver(), udn), std::regex("/1\\.mkv$")); },
                                    30));

    // Next hands the QuickTime-type file to the second player, which casts it to the same renderer.
    p.goNext();
    MainViewController* second = nullptr;
    ASSERT_TRUE(h.driver().runUntil([&] { return (second = h.driver().screen<MainViewController>()) != nullptr; }, 30));
    ASSERT_NE(second->selectedUpnpDevice, nullptr);
    EXPECT_EQ(second->selectedUpnpDevice->udn, udn);
    ASSERT_NE(second->httpServer, nullptr);
    const std::string expected = "http://10.1.2.3:11111/" + second->httpServer->token() + "/2.mp4";
    EXPECT_TRUE(h.driver().runUntil([&] { return trackOf(h.driver(), udn) == expected; }, 30));
    EXPECT_TRUE(h.driver().runUntil([&] { return stateOf(h.driver(), udn) == "PLAYING"; }, 30));

    const int port = second->httpServer->port();
    second->dismiss();  // the screen goes
    EXPECT_TRUE(h.driver().runUntil([&] { return stateOf(h.driver(), udn) == "STOPPED"; }, 30));
    EXPECT_FALSE(qvtest::accepts(qvtest::kPrivateAddress, port)) << "the casting file server ended with the screen";
}
