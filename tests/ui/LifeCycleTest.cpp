#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Window.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;

namespace {

using Log = std::vector<std::string>;

class Screen : public kit::ViewController {
public:
    Screen(std::string name, Log* log) : name(std::move(name)), log(log) { setTitle(this->name); }
    void viewDidLoad() override { log->push_back(name + " viewDidLoad"); }
    void viewWillAppear(bool a) override { log->push_back(name + " viewWillAppear" + (a ? " animated" : "")); }
    void viewDidAppear(bool a) override { log->push_back(name + " viewDidAppear" + (a ? " animated" : "")); }
    void viewWillDisappear(bool a) override { log->push_back(name + " viewWillDisappear" + (a ? " animated" : "")); }
    void viewDidDisappear(bool a) override { log->push_back(name + " viewDidDisappear" + (a ? " animated" : "")); }
    std::string name;
    Log* log;
};

struct Stack {
    qvtest::UIEnvironment env;
    Log log;
    std::shared_ptr<Screen> a = std::make_shared<Screen>("A", &log);
    std::shared_ptr<kit::NavigationController> nav = env.show(a);
    kit::testing::Driver& d = env.driver();
};

}  // namespace

TEST(LifeCycle, RootScreenLoadsLazilyAndAppearsWhenTheWindowShowsIt) {
    qvtest::UIEnvironment env;
    Log log;
    auto a = std::make_shared<Screen>("A", &log);
    EXPECT_FALSE(a->isViewLoaded());
    auto nav = std::make_shared<kit::NavigationController>(a);
    EXPECT_TRUE(log.empty());
    env.showRoot(nav);
    EXPECT_THAT(log, ElementsAre("A viewDidLoad", "A viewWillAppear", "A viewDidAppear"));
    EXPECT_TRUE(a->isVisible());
}

TEST(LifeCycle, PushAndPopFollowTheToolkitsOrder) {
    Stack s;
    s.log.clear();
    auto b = std::make_shared<Screen>("B", &s.log);
    s.nav->pushViewController(b, true);
    // The stack changes at once; the shown screen changes when the loop runs.
    EXPECT_EQ(s.nav->topViewController(), b);
    EXPECT_THAT(s.log, ElementsAre("B viewDidLoad"));
    s.d.settle();
    EXPECT_THAT(s.log, ElementsAre("B viewDidLoad", "A viewWillDisappear animated", "B viewWillAppear animated",
                                   "A viewDidDisappear animated", "B viewDidAppear animated"));
    EXPECT_EQ(b->navigationController(), s.nav.get());

    s.log.clear();
    s.d.tapBackButton();
    EXPECT_THAT(s.log, ElementsAre("B viewWillDisappear animated", "A viewWillAppear animated",
                                   "B viewDidDisappear animated", "A viewDidAppear animated"));
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(b->parentViewController(), nullptr);
}

TEST(LifeCycle, PopThenPushInOneTurnIsOneChange) {
    Stack s;
    auto b = std::make_shared<Screen>("B", &s.log);
    s.nav->pushViewController(b, true);
    s.d.settle();
    s.log.clear();
    auto c = std::make_shared<Screen>("C", &s.log);
    s.nav->popViewControllerAnimated(false);
    s.nav->pushViewController(c, true);
    s.d.settle();
    // A (below) never appears: the change goes from B straight to C, as on the phone.
    EXPECT_THAT(s.log, ElementsAre("C viewDidLoad", "B viewWillDisappear animated", "C viewWillAppear animated",
                                   "B viewDidDisappear animated", "C viewDidAppear animated"));
    EXPECT_EQ(s.nav->viewControllers().size(), 2u);
}

TEST(LifeCycle, PopToRootSkipsTheScreensBetween) {
    Stack s;
    auto b = std::make_shared<Screen>("B", &s.log);
    auto c = std::make_shared<Screen>("C", &s.log);
    s.nav->pushViewController(b, false);
    s.nav->pushViewController(c, false);
    s.d.settle();
    s.log.clear();
    auto popped = s.nav->popToRootViewControllerAnimated(true);
    EXPECT_EQ(popped.size(), 2u);
    s.d.settle();
    EXPECT_THAT(s.log, ElementsAre("C viewWillDisappear animated", "A viewWillAppear animated",
                                   "C viewDidDisappear animated", "A viewDidAppear animated"));
    EXPECT_FALSE(b->isVisible());  // B was never shown: no appearance calls for it
}

TEST(LifeCycle, ModalPresentationAndDismissalFollowTheToolkitsOrder) {
    Stack s;
    s.log.clear();
    auto m = std::make_shared<Screen>("M", &s.log);
    bool presented = false, dismissed = false;
    s.a->presentViewController(m, true, [&] { presented = true; });
    EXPECT_THAT(s.log, ElementsAre("M viewDidLoad", "A viewWillDisappear animated", "M viewWillAppear animated",
                                   "M viewDidAppear animated", "A viewDidDisappear animated"));
    EXPECT_FALSE(presented);  // completions come from the loop, after the call returns
    s.d.settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(s.nav->presentedViewController(), m.get());
    EXPECT_EQ(m->presentingViewController(), s.nav.get());
    EXPECT_EQ(s.d.topViewController(), m.get());
    EXPECT_EQ(s.a->view()->window(), nullptr);  // a full-screen presentation takes it off the window

    s.log.clear();
    m->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    s.d.settle();
    EXPECT_THAT(s.log, ElementsAre("M viewWillDisappear animated", "A viewWillAppear animated",
                                   "A viewDidAppear animated", "M viewDidDisappear animated"));
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(s.nav->presentedViewController(), nullptr);
    EXPECT_EQ(s.a->view()->window(), &s.env.window());
}

TEST(LifeCycle, FormSheetOnATabletLeavesThePresenterShown) {
    Stack s;
    s.log.clear();
    auto m = std::make_shared<Screen>("M", &s.log);
    m->setModalPresentationStyle(kit::ModalPresentationStyle::FormSheet);
    s.a->presentViewController(m, false);
    EXPECT_THAT(s.log, ElementsAre("M viewDidLoad", "M viewWillAppear", "M viewDidAppear"));
    EXPECT_EQ(m->view()->frame().size, (kit::Size{540, 620}));
}

TEST(LifeCycle, SecondPresentationWhilePresentingIsRefused) {
    Stack s;
    auto m1 = std::make_shared<Screen>("M1", &s.log);
    auto m2 = std::make_shared<Screen>("M2", &s.log);
    s.a->presentViewController(m1, false);
    s.a->presentViewController(m2, false);
    EXPECT_EQ(s.nav->presentedViewController(), m1.get());
    EXPECT_FALSE(m2->isViewLoaded());
}

TEST(LifeCycle, PushWhileTheStackIsNotShownMakesNoAppearanceCalls) {
    qvtest::UIEnvironment env;
    Log log;
    auto a = std::make_shared<Screen>("A", &log);
    auto b = std::make_shared<Screen>("B", &log);
    auto nav = std::make_shared<kit::NavigationController>(a);
    nav->pushViewController(b, false);
    kit::RunLoop::main().runPending();
    EXPECT_THAT(log, ElementsAre("B viewDidLoad"));
    log.clear();
    env.showRoot(nav);
    EXPECT_THAT(log, ElementsAre("B viewWillAppear", "B viewDidAppear"));
    EXPECT_FALSE(a->isViewLoaded());
}

TEST(LifeCycle, DelegateGoneBeforeTheCallIsNotReached) {
    Stack s;
    struct Target : kit::Object {
        int taps = 0;
        void tapped() { ++taps; }
    };
    auto target = std::make_unique<Target>();
    auto item = kit::BarButtonItem::withTitle("Go", kit::BarButtonItemStyle::Bordered, target.get(), &Target::tapped);
    s.a->navigationItem()->setRightBarButtonItem(item);
    s.d.tapBarItem("Go");
    EXPECT_EQ(target->taps, 1);
    target.reset();
    s.d.tapBarItem("Go");  // the target is gone: nothing is called, nothing breaks
    SUCCEED();
}
