#pragma once
#include <memory>
#include <vector>

#include "kit/ui/NavigationBar.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"

namespace kit {

class NavigationController;

class NavigationControllerDelegate : public virtual Object {
public:
    virtual void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController&, bool) {}
    virtual void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController&, bool) {}
};

// A stack of screens with a navigation bar and an optional toolbar. The stack changes at once
// (topViewController() answers the new top right after a push), while the change of the shown
// screen and its appearance calls happen on the main loop right after, as the phone's deferred
// transitions do: a pop and a push in the same turn become one change from the old top to the
// new one.
//
// Unless a subclass answers otherwise, rotation asks the top screen (shouldAutorotate,
// supportedInterfaceOrientations, the older shouldAutorotateToInterfaceOrientation).
class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> rootViewController = nullptr);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    void pushViewController(std::shared_ptr<ViewController> vc, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc, bool animated);
    std::shared_ptr<ViewController> topViewController() const { return stack.empty() ? nullptr : stack.back(); }
    // The screen in front: what the top screen presents, else the top screen.
    ViewController* visibleViewController() const;
    // The screen below the top one, if any.
    std::shared_ptr<ViewController> viewControllerBelowTop() const;

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    std::shared_ptr<Toolbar> toolbar();
    bool isToolbarHidden() const { return toolbarHiddenFlag; }
    void setToolbarHidden(bool hidden, bool animated = false);

    NavigationControllerDelegate* delegate() const { return navDelegate.get(); }
    void setDelegate(NavigationControllerDelegate* d) { navDelegate = WeakRef<NavigationControllerDelegate>(d); }

    // Carries out a pending change of the shown screen now (the driver settles the loop instead).
    void flushPendingTransition();
    // Where the top screen's view goes: below the bar and above the toolbar when they show.
    Rect contentFrame();
    void layoutContainer();
    void toolbarItemsChanged(bool animated);

    void loadView() override;
    std::vector<ViewController*> childViewControllersForAppearance() const override;
    bool shouldAutorotate() override;
    unsigned supportedInterfaceOrientations() override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override;
    void setEditing(bool editing, bool animated) override;

private:
    void scheduleTransition(bool animated);
    void performTransition();
    void adopt(const std::shared_ptr<ViewController>& vc);
    void updateBars();
    double barHeight() const;

    std::vector<std::shared_ptr<ViewController>> stack;
    std::shared_ptr<ViewController> shown;
    std::vector<std::shared_ptr<ViewController>> leaving;  // popped, parent link cut after the change
    std::shared_ptr<NavigationBar> bar;
    std::shared_ptr<Toolbar> bottomBar;
    bool barHidden = false;
    bool toolbarHiddenFlag = true;
    bool transitionPosted = false;
    bool pendingAnimated = false;
    Rect lastContentFrame;
    WeakRef<NavigationControllerDelegate> navDelegate;
};

}  // namespace kit
