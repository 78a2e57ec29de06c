#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Toolbar.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {
class Home : public kit::ViewController, public kit::ScrollViewDelegate {
public:
    void viewDidLoad() override {
        setTitle("Home");
        // The home screen's shape: its own toolbar on the navigation controller's view, with a
        // system item, spaces and a custom button.
        toolBar = std::make_shared<kit::Toolbar>();
        toolBar->setBarStyle(kit::BarStyle::Black);
        auto wifi = kit::Button::buttonWithType(kit::ButtonType::Custom);
        wifi->setFrame({0, 0, 40, 40});
        wifi->setImage(kit::Image::imageNamed("wifi.png"));
        wifi->setAccessibilityLabel("Wi-Fi");
        wifi->setTag(7);
        wifi->addTarget(this, &Home::showWifiScreen, kit::ControlEventTouchUpInside);
        toolBar->setItems({kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Organize, this, &Home::newFolder),
                           kit::BarButtonItem::flexibleSpace(), kit::BarButtonItem::withCustomView(wifi),
                           kit::BarButtonItem::flexibleSpace(),
                           kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Refresh, this, &Home::tableRefresh)});
        toolBar->sizeToFit();
        scroller = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, 300, 300));
        scroller->setContentSize({300, 2000});
        scroller->setDelegate(this);
        view()->addSubview(scroller);
        auto pan = std::make_shared<kit::PanGestureRecognizer>(this, &Home::panned);
        scroller->addGestureRecognizer(pan);
    }
    void viewWillAppear(bool) override {
        navigationController()->navigationBar()->setBarStyle(kit::BarStyle::Black);
        navigationController()->navigationBar()->setTranslucent(false);
        auto* nav = navigationController()->view().get();
        kit::Rect b = nav->bounds();
        toolBar->setFrame({0, b.height() - 44, b.width(), 44});
        nav->addSubview(toolBar);
    }
    void viewWillDisappear(bool) override { toolBar->removeFromSuperview(); }
    void newFolder() { calls.push_back("newFolder"); }
    void showWifiScreen(kit::Object* sender) {
        calls.push_back(std::string("showWifiScreen ") + (dynamic_cast<kit::Button*>(sender) ? "button" : "?"));
    }
    void tableRefresh() { calls.push_back("tableRefresh"); }
    void panned(kit::PanGestureRecognizer* g) {
        kit::Point t = g->translationInView(scroller.get());
        calls.push_back("pan " + std::to_string(int(g->state())) + " " + std::to_string(int(t.y)));
    }
    void scrollViewWillBeginDragging(kit::ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDraggingWillDecelerate(kit::ScrollView&, bool d) override {
        calls.push_back(std::string("didEndDragging ") + (d ? "decelerate" : "stop"));
    }
    void scrollViewDidEndDecelerating(kit::ScrollView& s) override {
        calls.push_back("didEndDecelerating " + std::to_string(int(s.contentOffset().y)));
    }
    std::shared_ptr<kit::Toolbar> toolBar;
    std::shared_ptr<kit::ScrollView> scroller;
    std::vector<std::string> calls;
};
}  // namespace

TEST(Navigation, BarsFramesAndTheScreenBelow) {
    qvtest::UIEnvironment env;
    auto home = std::make_shared<Home>();
    auto nav = env.show(home);
    auto& d = env.driver();
    EXPECT_EQ(home->view()->frame(), (kit::Rect{0, 64, 768, 960}));
    EXPECT_THAT(d.dumpScreen(), HasSubstr("Toolbar [Organize] [Wi-Fi] [Refresh]"));
    d.tapBarItem("Organize");
    d.tapBarItem("Wi-Fi");
    d.tapBarItem(kit::BarButtonSystemItem::Refresh);
    EXPECT_EQ(d.viewWithTag(7).get(), d.button("Wi-Fi").get());
    EXPECT_THAT(home->calls, ElementsAre("newFolder", "showWifiScreen button", "tableRefresh"));

    auto second = std::make_shared<kit::ViewController>();
    second->setTitle("Settings");
    second->navigationItem()->setBackBarButtonItem(kit::BarButtonItem::withTitle("Back Home"));
    auto player = std::make_shared<kit::ViewController>();
    nav->pushViewController(second, true);
    nav->pushViewController(player, true);
    d.settle();
    EXPECT_EQ(nav->viewControllerBelowTop(), second);
    EXPECT_THAT(d.dumpScreen(), HasSubstr("NavigationBar \"\" back \"Back Home\""));
    EXPECT_FALSE(d.find<kit::Toolbar>());  // the home screen took its toolbar away
    nav->setNavigationBarHidden(true, false);
    d.settle();
    EXPECT_EQ(player->view()->frame(), (kit::Rect{0, 0, 768, 1024}));
    EXPECT_THROW(d.tapBackButton(), kit::testing::DriverError);
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(false);
    d.settle();
    EXPECT_EQ(player->view()->frame(), (kit::Rect{0, 64, 768, 916}));
    EXPECT_EQ(nav->navigationBar()->barStyle(), kit::BarStyle::Black);
    EXPECT_FALSE(nav->navigationBar()->isTranslucent());
    d.tapBackButton();
    d.tapBackButton();
    EXPECT_EQ(nav->topViewController(), home);
    EXPECT_TRUE(d.find<kit::Toolbar>([&](kit::Toolbar& t) { return &t == home->toolBar.get(); }));
    EXPECT_EQ(d.findByClassName("Toolbar"), home->toolBar);
    EXPECT_EQ(d.screen<Home>(), home.get());
}

TEST(Navigation, PanAndScrollDelegateCalls) {
    qvtest::UIEnvironment env;
    auto home = std::make_shared<Home>();
    env.show(home);
    auto& d = env.driver();
    d.sendGesture(*home->scroller, kit::GestureEvent::pan({150, 250}, {0, -90}, 1, 3));
    EXPECT_THAT(home->calls, ElementsAre("pan 1 0", "pan 2 -30", "pan 2 -60", "pan 2 -90", "pan 3 -90"));
    home->calls.clear();
    d.scroll(*home->scroller, 900, true);
    EXPECT_THAT(home->calls, ElementsAre("willBeginDragging", "didEndDragging decelerate", "didEndDecelerating 900"));
    home->calls.clear();
    d.scroll(*home->scroller, 5000);
    EXPECT_EQ(home->scroller->contentOffset().y, 1700);  // the end of the content
    EXPECT_THAT(home->calls, ElementsAre("willBeginDragging", "didEndDragging stop"));
}
