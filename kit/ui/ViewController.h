#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Responder.h"

namespace kit {

class View;
class NavigationController;
class NavigationItem;
class BarButtonItem;

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext, OverFullScreen };
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// A screen. Its view is made on first access (loadView, then viewDidLoad). The appearance calls
// come in the toolkit's order from the window, the navigation controller and modal presentation:
//   push B over A:    A viewWillDisappear, B viewWillAppear, A viewDidDisappear, B viewDidAppear
//   pop B back to A:  B viewWillDisappear, A viewWillAppear, B viewDidDisappear, A viewDidAppear
//   present B over A: A viewWillDisappear, B viewWillAppear, B viewDidAppear, A viewDidDisappear
//   dismiss B:        B viewWillDisappear, A viewWillAppear, A viewDidAppear, B viewDidDisappear
// Screens are held by std::shared_ptr (make them with std::make_shared).
class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first access.
    std::shared_ptr<View> view();
    View* viewIfLoaded() const { return rootView.get(); }
    bool isViewLoaded() const { return rootView != nullptr; }
    void setView(std::shared_ptr<View> v);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // Appearance transitions: the window, containers and presentation call these pairs; they
    // make the four calls above, once each, and pass them on to the children that are shown.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    AppearanceState appearanceState() const { return appearance; }
    bool isVisible() const { return appearance == AppearanceState::Appeared; }

    const std::string& title() const { return titleText; }
    virtual void setTitle(std::string title);
    std::shared_ptr<NavigationItem> navigationItem();
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItemList; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    // The Edit/Done item that toggles setEditing.
    std::shared_ptr<BarButtonItem> editButtonItem();
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar = h; }

    bool isEditing() const { return editing; }
    virtual void setEditing(bool editing, bool animated);

    // The controller tree.
    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return parentVC.get(); }
    ViewController* presentingViewController() const;
    ViewController* presentedViewController() const { return presented.get(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children; }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) {}
    virtual void didMoveToParentViewController(ViewController*) {}

    // Modal presentation. A full-screen presentation takes the presenting screen's view out of
    // the window until the dismissal; a form or page sheet on a tablet leaves it shown.
    void presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                               std::function<void()> completion = {});
    void presentModalViewControllerAnimated(std::shared_ptr<ViewController> vc, bool animated) {
        presentViewController(std::move(vc), animated);
    }
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle = s; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle = s; }
    bool isBeingPresented() const { return beingPresented; }
    bool isBeingDismissed() const { return beingDismissed; }
    bool isMovingToParentViewController() const { return movingTo; }
    bool isMovingFromParentViewController() const { return movingFrom; }

    // Rotation (system version 6.0 on asks shouldAutorotate and supportedInterfaceOrientations;
    // before, shouldAutorotateToInterfaceOrientation).
    virtual bool shouldAutorotate();
    virtual unsigned supportedInterfaceOrientations();
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation();
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o);
    virtual void willRotateToInterfaceOrientationDuration(InterfaceOrientation o, double duration);
    virtual void willAnimateRotationToInterfaceOrientationDuration(InterfaceOrientation o, double duration);
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from);
    InterfaceOrientation interfaceOrientation() const;

    virtual StatusBarStyle preferredStatusBarStyle();
    virtual bool prefersStatusBarHidden();
    void setNeedsStatusBarAppearanceUpdate();
    bool wantsFullScreenLayout() const { return fullScreenLayout; }
    void setWantsFullScreenLayout(bool w) { fullScreenLayout = w; }
    Size preferredContentSize() const { return contentSize; }
    void setPreferredContentSize(Size s) { contentSize = s; }
    Size contentSizeForViewInPopover() const { return contentSize; }
    void setContentSizeForViewInPopover(Size s) { contentSize = s; }

    // For containers: the children that get the appearance and rotation calls.
    virtual std::vector<ViewController*> childViewControllersForAppearance() const;
    virtual std::vector<ViewController*> childViewControllersForRotation() const;
    void notifyWillRotate(InterfaceOrientation o, double duration);
    void notifyWillAnimateRotation(InterfaceOrientation o, double duration);
    void notifyDidRotate(InterfaceOrientation from);
    void notifyMemoryWarning();
    void setParentViewController(ViewController* parent) { parentVC = WeakRef<ViewController>(parent); }

    // The screen that decides rotation and status bar for a window: the topmost full-screen
    // presented controller above the root.
    static ViewController* decidingController(ViewController* root);
    // The controller shown on top of everything above this one (presented chain, navigation top).
    ViewController* topmostShownController();

    virtual std::string className() const;
    Responder* nextResponder() const override;

protected:
    std::string titleText;

private:
    ViewController* presentationHost();
    void editButtonTapped();

    std::shared_ptr<View> rootView;
    bool loadingView = false;
    AppearanceState appearance = AppearanceState::Disappeared;
    bool appearanceAnimated = false;
    std::shared_ptr<NavigationItem> navItem;
    std::vector<std::shared_ptr<BarButtonItem>> toolbarItemList;
    std::shared_ptr<BarButtonItem> editItem;
    bool hidesBottomBar = false;
    bool editing = false;
    WeakRef<ViewController> parentVC;
    std::vector<std::shared_ptr<ViewController>> children;
    std::shared_ptr<ViewController> presented;
    WeakRef<ViewController> presenting;
    ModalPresentationStyle presentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle = ModalTransitionStyle::CoverVertical;
    bool beingPresented = false, beingDismissed = false, movingTo = false, movingFrom = false;
    bool fullScreenLayout = false;
    Size contentSize{320, 480};

    friend class NavigationController;
};

}  // namespace kit
