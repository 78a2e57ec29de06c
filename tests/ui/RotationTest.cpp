#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;

namespace {

class Turning : public kit::ViewController {
public:
    explicit Turning(unsigned mask) : mask(mask) {}
    unsigned supportedInterfaceOrientations() override { return mask; }
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation o) override {
        return mask & kit::maskFor(o);
    }
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double) override {
        calls.push_back("will " + kit::toString(o) + " " + std::to_string(view()->bounds().width()));
    }
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override {
        calls.push_back("did from " + kit::toString(from) + " " + std::to_string(view()->bounds().width()));
    }
    unsigned mask;
    std::vector<std::string> calls;
};

}  // namespace

TEST(Rotation, TheTopScreenGetsTheCallsAndTheWindowTurns) {
    qvtest::UIEnvironment env("tablet");
    auto root = std::make_shared<Turning>(kit::InterfaceOrientationMaskAll);
    auto top = std::make_shared<Turning>(kit::InterfaceOrientationMaskAll);
    auto nav = env.show(root);
    nav->pushViewController(top, false);
    env.driver().settle();
    env.driver().rotate(kit::DeviceOrientation::LandscapeLeft);
    // Turning the device to the left puts the interface in landscape right (3).
    EXPECT_EQ(kit::Application::sharedApplication().statusBarOrientation(), kit::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(int(kit::Application::sharedApplication().statusBarOrientation()), 3);
    EXPECT_THAT(top->calls, ElementsAre("will landscape right 768.000000", "did from portrait 1024.000000"));
    EXPECT_TRUE(root->calls.empty());  // not the shown screen
    EXPECT_EQ(env.window().bounds().size, (kit::Size{1024, 768}));
    EXPECT_EQ(kit::Screen::mainScreen()->bounds().size, (kit::Size{1024, 768}));
    EXPECT_EQ(top->view()->frame(), (kit::Rect{0, 64, 1024, 704}));
}

TEST(Rotation, SupportedOrientationsOfTheTopScreenAreHonoured) {
    struct Case {
        unsigned mask;
        kit::DeviceOrientation device;
        kit::InterfaceOrientation expected;
    };
    for (auto c : {Case{kit::InterfaceOrientationMaskPortrait, kit::DeviceOrientation::LandscapeRight,
                        kit::InterfaceOrientation::Portrait},
                   Case{kit::InterfaceOrientationMaskLandscape, kit::DeviceOrientation::LandscapeRight,
                        kit::InterfaceOrientation::LandscapeLeft},
                   Case{kit::InterfaceOrientationMaskAll, kit::DeviceOrientation::PortraitUpsideDown,
                        kit::InterfaceOrientation::PortraitUpsideDown},
                   Case{kit::InterfaceOrientationMaskAll, kit::DeviceOrientation::FaceUp,
                        kit::InterfaceOrientation::Portrait}}) {
        qvtest::UIEnvironment env("tablet");
        auto screen = std::make_shared<Turning>(c.mask);
        env.show(screen);
        env.driver().rotate(c.device);
        EXPECT_EQ(kit::Application::sharedApplication().statusBarOrientation(), c.expected)
            << kit::toString(c.device) << " with mask " << c.mask;
    }
}

TEST(Rotation, ThePhoneNeverTurnsUpsideDownUnlessTheAppAllowsIt) {
    qvtest::UIEnvironment env("phone");
    auto screen = std::make_shared<Turning>(kit::InterfaceOrientationMaskAll);
    env.show(screen);
    env.driver().rotate(kit::DeviceOrientation::PortraitUpsideDown);
    EXPECT_EQ(kit::Application::sharedApplication().statusBarOrientation(), kit::InterfaceOrientation::Portrait);
}

TEST(Rotation, APresentedScreenThatCannotTakeTheOrientationTurnsTheInterface) {
    qvtest::UIEnvironment env("tablet");
    auto root = std::make_shared<Turning>(kit::InterfaceOrientationMaskAll);
    env.show(root);
    auto landscapeOnly = std::make_shared<Turning>(kit::InterfaceOrientationMaskLandscape);
    root->presentViewController(landscapeOnly, false);
    env.driver().settle();
    EXPECT_TRUE(kit::isLandscape(kit::Application::sharedApplication().statusBarOrientation()));
    EXPECT_EQ(landscapeOnly->view()->bounds().size, (kit::Size{1024, 768}));
}

TEST(Rotation, BeforeSystemSixTheOlderQuestionDecides) {
    qvtest::UIEnvironment env("tablet");
    kit::Device::currentDevice().setSystemVersion("5.1");
    auto screen = std::make_shared<Turning>(kit::InterfaceOrientationMaskLandscape);
    env.showRoot(screen);
    env.driver().rotate(kit::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(kit::Application::sharedApplication().statusBarOrientation(), kit::InterfaceOrientation::LandscapeRight);
    // Screen bounds stay portrait before 8.0.
    EXPECT_EQ(kit::Screen::mainScreen()->bounds().size, (kit::Size{768, 1024}));
}

TEST(Device, ArgumentsGiveIdiomAndSize) {
    auto& d = kit::Device::currentDevice();
    EXPECT_TRUE(d.configure("phone"));
    EXPECT_EQ(d.userInterfaceIdiom(), kit::UserInterfaceIdiom::Phone);
    EXPECT_EQ(d.portraitScreenSize(), (kit::Size{375, 667}));
    EXPECT_TRUE(d.configure("phone:568x320"));
    EXPECT_EQ(d.portraitScreenSize(), (kit::Size{320, 568}));
    EXPECT_FALSE(d.configure("watch"));
    EXPECT_FALSE(d.configure("tablet:12x"));
    EXPECT_TRUE(d.configure("tablet"));
    EXPECT_EQ(d.model(), "iPad");
    d.setSystemVersion("9.0");
    EXPECT_TRUE(d.systemVersionAtLeast("6.0"));
    EXPECT_TRUE(d.systemVersionAtLeast("9"));
    EXPECT_FALSE(d.systemVersionAtLeast("10.0"));
    d.setSystemVersion("4.3");
    EXPECT_EQ(d.compareSystemVersion("4.3.0"), 0);
    EXPECT_LT(d.compareSystemVersion("5.0"), 0);
    d.reset();
}

TEST(Screen, ExternalScreensPostConnectAndDisconnect) {
    qvtest::UIEnvironment env;
    std::vector<std::string> seen;
    kit::NotificationCenter::defaultCenter().addObserver(&seen, kit::ScreenDidConnectNotification, nullptr,
                                                         [&](const kit::Notification&) { seen.push_back("connect"); });
    kit::NotificationCenter::defaultCenter().addObserver(&seen, kit::ScreenDidDisconnectNotification, nullptr,
                                                         [&](const kit::Notification&) { seen.push_back("disconnect"); });
    auto tv = kit::Screen::connectExternalScreen({{{640, 480}}, {{1280, 720}}, {{1920, 1080}}});
    EXPECT_EQ(kit::Screen::screens().size(), 2u);
    EXPECT_EQ(tv->bounds().size, (kit::Size{640, 480}));
    tv->setCurrentMode(tv->availableModes()[1]);
    EXPECT_EQ(tv->bounds().size, (kit::Size{1280, 720}));
    auto w = std::make_shared<kit::Window>();
    w->setScreen(tv);
    EXPECT_EQ(w->bounds().size, (kit::Size{1280, 720}));
    kit::Screen::disconnectExternalScreen(tv);
    EXPECT_EQ(kit::Screen::screens().size(), 1u);
    EXPECT_THAT(seen, ElementsAre("connect", "disconnect"));
    kit::NotificationCenter::defaultCenter().removeObserver(&seen);
}
