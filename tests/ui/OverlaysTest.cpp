#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/DocumentInteractionController.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/PopoverController.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/Toast.h"
#include "kit/ui/TableViewController.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ProgressHUD, ShowsWhileTheTaskRunsOnAWorkerThreadThenHidesOnTheMainThread) {
    qvtest::UIEnvironment env("tablet", false);
    auto screen = std::make_shared<kit::ViewController>();
    auto nav = env.show(screen);
    auto hud = std::make_shared<kit::ProgressHUD>(nav->view().get());
    nav->view()->addSubview(hud);
    hud->setDetailsLabelText("Decompressing...");
    std::atomic<bool> release{false};
    std::thread::id taskThread;
    bool hiddenOnMain = false;
    hud->setCompletionBlock([&] { hiddenOnMain = kit::RunLoop::isMainThread(); });
    hud->showWhileExecuting(
        [&] {
            taskThread = std::this_thread::get_id();
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        true);
    env.driver().settle();
    EXPECT_TRUE(hud->isShowing());
    EXPECT_THAT(env.driver().dumpScreen(), HasSubstr("HUD \"Decompressing...\""));
    // While it shows, the screen below takes no taps.
    EXPECT_THROW(env.driver().tap(*screen->view()), kit::testing::DriverError);
    release = true;
    ASSERT_TRUE(env.driver().runUntil([&] { return !hud->isShowing(); }, 30));
    EXPECT_NE(taskThread, std::this_thread::get_id());
    EXPECT_TRUE(hiddenOnMain);
    EXPECT_FALSE(hud->isTaskInProgress());
    EXPECT_THAT(env.driver().dumpScreen(), ::testing::Not(HasSubstr("HUD")));
}

TEST(Toast, ShowsItsTextAndGoesByItself) {
    qvtest::UIEnvironment env;
    auto screen = std::make_shared<kit::ViewController>();
    env.show(screen);
    kit::Toast::showText("Added to Bookmark", 2.0);
    env.driver().settle();
    EXPECT_THAT(env.driver().dumpScreen(), HasSubstr("Toast \"Added to Bookmark\""));
    env.driver().advance(1.9);
    EXPECT_TRUE(env.driver().find<kit::Toast>());
    env.driver().advance(0.2);
    EXPECT_FALSE(env.driver().find<kit::Toast>());
}

namespace {
class Sorter : public kit::TableViewController {
public:
    Sorter() : kit::TableViewController(kit::TableViewStyle::Plain) { setContentSizeForViewInPopover({240, 300}); }
    int tableViewNumberOfRowsInSection(kit::TableView&, int) override { return 2; }
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        auto c = std::make_shared<kit::TableViewCell>();
        c->textLabel()->setText(ip.row == 0 ? "Sort by Name" : "Sort by Date");
        return c;
    }
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override { chosen = ip.row; }
    void viewWillAppear(bool a) override {
        kit::TableViewController::viewWillAppear(a);
        ++appeared;
    }
    int chosen = -1, appeared = 0;
};

class Browser : public kit::ViewController, public kit::PopoverControllerDelegate, public kit::DocumentInteractionControllerDelegate {
public:
    bool popoverControllerShouldDismissPopover(kit::PopoverController&) override {
        calls.push_back("should dismiss");
        return allow;
    }
    void popoverControllerDidDismissPopover(kit::PopoverController&) override { calls.push_back("did dismiss"); }
    void documentInteractionControllerWillBeginSendingToApplication(kit::DocumentInteractionController&,
                                                                   const std::string& app) override {
        calls.push_back("sending to " + app);
    }
    void documentInteractionControllerDidDismissOptionsMenu(kit::DocumentInteractionController&) override {
        calls.push_back("menu closed");
    }
    bool allow = false;
    std::vector<std::string> calls;
};
}  // namespace

TEST(Popover, PresentedFromABarItemATapOutsideAsksTheDelegate) {
    qvtest::UIEnvironment env;
    auto browser = std::make_shared<Browser>();
    auto item = kit::BarButtonItem::withTitle("Sort");
    browser->navigationItem()->setRightBarButtonItem(item);
    env.show(browser);
    auto sorter = std::make_shared<Sorter>();
    kit::PopoverController popover(sorter);
    popover.setDelegate(browser.get());
    popover.presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
        item.get(), kit::PopoverArrowDirectionUp | kit::PopoverArrowDirectionDown, true);
    auto& d = env.driver();
    d.settle();
    EXPECT_TRUE(popover.isPopoverVisible());
    EXPECT_EQ(popover.popoverArrowDirection(), kit::PopoverArrowDirectionUp);
    EXPECT_EQ(sorter->appeared, 1);
    EXPECT_THAT(d.dumpScreen(), HasSubstr("  Popover\n    Screen (anonymous namespace)::Sorter\n      Table (plain)"));
    d.tapRowTitled("Sort by Date");
    EXPECT_EQ(sorter->chosen, 1);
    d.dismissPopover();
    EXPECT_TRUE(popover.isPopoverVisible());  // the delegate said no
    browser->allow = true;
    d.dismissPopover();
    EXPECT_FALSE(popover.isPopoverVisible());
    EXPECT_THAT(browser->calls, ElementsAre("should dismiss", "should dismiss", "did dismiss"));
    // Closing in code tells nobody.
    popover.presentPopoverFromRectInViewPermittedArrowDirectionsAnimated({10, 10, 10, 10}, browser->view().get(),
                                                                         kit::PopoverArrowDirectionAny, false);
    popover.dismissPopoverAnimated(false);
    EXPECT_EQ(browser->calls.size(), 3u);
}

namespace {
class SizedWhenLoaded : public kit::ViewController {
public:
    void viewDidLoad() override {
        kit::ViewController::viewDidLoad();
        setPreferredContentSize({195, 307});
    }
};
}  // namespace

TEST(Popover, TakesTheSizeTheContentGivesWhenItsViewLoads) {
    qvtest::UIEnvironment env("phone");
    auto browser = std::make_shared<Browser>();
    env.show(browser);
    auto content = std::make_shared<SizedWhenLoaded>();
    kit::PopoverController popover(content);
    popover.presentPopoverFromRectInViewPermittedArrowDirectionsAnimated({10, 600, 60, 44}, browser->view().get(),
                                                                         kit::PopoverArrowDirectionDown, false);
    env.driver().settle();
    ASSERT_TRUE(popover.isPopoverVisible());
    EXPECT_EQ(content->view()->frame().width(), 195);
    EXPECT_EQ(content->view()->frame().height(), 307);
    popover.dismissPopoverAnimated(false);
}

TEST(DocumentInteraction, OpenInHandsTheFileToTheOpener) {
    qvtest::UIEnvironment env;
    auto browser = std::make_shared<Browser>();
    env.show(browser);
    qvtest::writeFile(env.home() + "/Clip one.mp4", "data");
    std::vector<std::string> opened;
    kit::DocumentInteractionController::setOpener([&](const std::string& p) {
        opened.push_back(p);
        return true;
    }, "Videos");
    auto dic = kit::DocumentInteractionController::interactionControllerWithURL("file://" + env.home() + "/Clip%20one.mp4");
    dic->setDelegate(browser.get());
    EXPECT_EQ(dic->name(), "Clip one.mp4");
    ASSERT_TRUE(dic->presentOptionsMenuFromRectInViewAnimated({0, 100, 300, 44}, browser->view().get(), true));
    env.driver().settle();
    env.driver().pressActionSheetButton("Open in Videos");
    EXPECT_THAT(opened, ElementsAre(env.home() + "/Clip one.mp4"));
    EXPECT_THAT(browser->calls, ElementsAre("sending to Videos", "menu closed"));
    // No menu for a file that is not there or for a folder.
    dic->setURL("file://" + env.home() + "/missing.mp4");
    EXPECT_FALSE(dic->presentOptionsMenuFromRectInViewAnimated({0, 100, 300, 44}, browser->view().get(), true));
    dic->setURL("file://" + env.home());
    EXPECT_FALSE(dic->presentOptionsMenuFromRectInViewAnimated({0, 100, 300, 44}, browser->view().get(), true));
    kit::DocumentInteractionController::setOpener(nullptr);
}

TEST(Application, OpenURLGoesToTheHookButNeverForFiles) {
    qvtest::UIEnvironment env;
    auto& app = kit::Application::sharedApplication();
    EXPECT_FALSE(app.openURL("http://example.org/"));  // no hook: nothing opens
    std::vector<std::string> opened;
    app.setOpenURLHandler([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    EXPECT_TRUE(app.openURL("http://example.org/review"));
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    EXPECT_FALSE(app.openURL("FILE:///etc/passwd"));
    EXPECT_THAT(opened, ElementsAre("http://example.org/review"));
    int exitStatus = 0;
    app.setExitHandler([&](int s) { exitStatus = s; });
    app.exit(-1);
    EXPECT_EQ(exitStatus, -1);
    kit::Pasteboard::generalPasteboard().setString("smb://server/share/a.mkv");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "smb://server/share/a.mkv");
}

TEST(Application, LifeCycleCallsIdleTimerAndBackgroundTasks) {
    qvtest::UIEnvironment env;
    struct Delegate : kit::ApplicationDelegate {
        std::vector<std::string> calls;
        bool applicationDidFinishLaunchingWithOptions(kit::Application&, const kit::Value&) override {
            calls.push_back("launch");
            return true;
        }
        void applicationWillResignActive(kit::Application&) override { calls.push_back("resign"); }
        void applicationDidEnterBackground(kit::Application&) override { calls.push_back("background"); }
        void applicationWillEnterForeground(kit::Application&) override { calls.push_back("foreground"); }
        void applicationDidBecomeActive(kit::Application&) override { calls.push_back("active"); }
    } delegate;
    auto& app = kit::Application::sharedApplication();
    app.setDelegate(&delegate);
    app.launch();
    app.moveToBackground();
    app.returnToForeground();
    EXPECT_THAT(delegate.calls, ElementsAre("launch", "active", "resign", "background", "foreground", "active"));
    bool expired = false;
    auto task = app.beginBackgroundTaskWithExpirationHandler([&] { expired = true; });
    EXPECT_NE(task, kit::BackgroundTaskInvalid);
    EXPECT_EQ(app.runningBackgroundTaskCount(), 1u);
    app.expireBackgroundTasks();
    EXPECT_TRUE(expired);
    app.endBackgroundTask(task);
    EXPECT_EQ(app.runningBackgroundTaskCount(), 0u);
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());
    app.setStatusBarHidden(true);
    EXPECT_THAT(env.driver().dumpScreen(), HasSubstr("status bar hidden"));
}
