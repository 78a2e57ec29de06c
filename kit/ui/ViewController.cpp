#include "kit/ui/ViewController.h"

#include <algorithm>
#include <cstdio>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "kit/ui/detail/Demangle.h"

namespace kit {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    if (rootView) rootView->setViewController(nullptr);
}

std::shared_ptr<View> ViewController::view() {
    if (!rootView && !loadingView) {
        loadingView = true;
        loadView();
        if (!rootView) setView(std::make_shared<View>(Screen::mainScreen()->bounds()));
        loadingView = false;
        viewDidLoad();
    }
    return rootView;
}

void ViewController::setView(std::shared_ptr<View> v) {
    if (rootView) rootView->setViewController(nullptr);
    rootView = std::move(v);
    if (rootView) rootView->setViewController(this);
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen()->bounds());
    v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    setView(v);
}

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        if (appearance == AppearanceState::Appeared || appearance == AppearanceState::Appearing) return;
        view();
        appearance = AppearanceState::Appearing;
        appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (appearance == AppearanceState::Disappeared || appearance == AppearanceState::Disappearing) return;
        appearance = AppearanceState::Disappearing;
        appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    for (ViewController* c : childViewControllersForAppearance()) c->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
    if (appearance == AppearanceState::Appearing) {
        appearance = AppearanceState::Appeared;
        viewDidAppear(appearanceAnimated);
    } else if (appearance == AppearanceState::Disappearing) {
        appearance = AppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated);
    } else {
        return;
    }
    for (ViewController* c : childViewControllersForAppearance()) c->endAppearanceTransition();
}

void ViewController::setTitle(std::string t) {
    titleText = std::move(t);
    navigationItem()->setTitle(titleText);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navItem) navItem = std::make_shared<NavigationItem>(titleText);
    return navItem;
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
    toolbarItemList = std::move(items);
    if (NavigationController* nav = navigationController(); nav && nav->topViewController().get() == this)
        nav->toolbarItemsChanged(animated);
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
    if (!editItem) {
        editItem = BarButtonItem::withTitle(editing ? "Done" : "Edit",
                                            editing ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered);
        editItem->setAction(Action::guarded(this, [this](Object*) { editButtonTapped(); }));
    }
    return editItem;
}

void ViewController::editButtonTapped() { setEditing(!editing, true); }

void ViewController::setEditing(bool e, bool) {
    editing = e;
    if (editItem) {
        // The same item turns from Edit into Done and back, keeping its action.
        editItem->setTitle(e ? "Done" : "Edit");
        editItem->setStyle(e ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered);
    }
}

NavigationController* ViewController::navigationController() const {
    for (ViewController* p = parentVC.get(); p; p = p->parentVC.get())
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

ViewController* ViewController::presentingViewController() const {
    for (const ViewController* v = this; v; v = v->parentVC.get())
        if (ViewController* p = v->presenting.get()) return p;
    return nullptr;
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    if (!child || child.get() == this) return;
    if (child->parentVC.get() == this) return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children.push_back(child);
    child->parentVC = WeakRef<ViewController>(this);
}

void ViewController::removeFromParentViewController() {
    ViewController* p = parentVC.get();
    if (!p) return;
    auto keep = shared(this);
    auto it = std::find_if(p->children.begin(), p->children.end(), [&](auto& c) { return c.get() == this; });
    parentVC.reset();
    if (it != p->children.end()) p->children.erase(it);
    didMoveToParentViewController(nullptr);
}

ViewController* ViewController::presentationHost() {
    ViewController* vc = this;
    while (vc->parentVC) vc = vc->parentVC.get();
    return vc;
}

namespace {
bool coversPresenter(const ViewController& vc) {
    auto style = vc.modalPresentationStyle();
    if (Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Phone) return true;
    return style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
}
Rect presentedFrame(const ViewController& vc, const Window& w) {
    Rect b = w.bounds();
    if (coversPresenter(vc)) return b;
    Size s = vc.modalPresentationStyle() == ModalPresentationStyle::FormSheet ? Size{540, 620} : Size{768, b.height()};
    s.width = std::min(s.width, b.width());
    s.height = std::min(s.height, b.height());
    return Rect(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height);
}
}  // namespace

void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc) return;
    ViewController* host = presentationHost();
    if (host->presented) {
        std::fprintf(stderr, "kit: %s cannot present %s: it is already presenting %s\n", host->className().c_str(),
                     vc->className().c_str(), host->presented->className().c_str());
        return;
    }
    Window* w = host->rootView ? host->rootView->window() : nullptr;
    if (!w) {
        std::fprintf(stderr, "kit: %s cannot present %s: its view is not in a window\n", host->className().c_str(),
                     vc->className().c_str());
        return;
    }
    bool covers = coversPresenter(*vc);
    auto hostView = host->rootView;
    host->presented = vc;
    vc->presenting = WeakRef<ViewController>(host);
    auto v = vc->view();
    v->setFrame(presentedFrame(*vc, *w));
    v->setAutoresizingMask(covers ? (ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight)
                                  : (ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin |
                                     ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleBottomMargin));
    vc->beingPresented = true;
    if (covers) host->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    w->addPresentedView(v);
    vc->endAppearanceTransition();
    if (covers) {
        host->endAppearanceTransition();
        if (host->presented == vc && hostView && hostView->superview() == w) hostView->removeFromSuperview();
    }
    vc->beingPresented = false;
    Application::sharedApplication().attemptRotationToDeviceOrientation();
    if (completion) dispatchMain(std::move(completion));
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    ViewController* host = nullptr;
    for (ViewController* vc = this; vc && !host; vc = vc->parentVC.get()) {
        if (vc->presented)
            host = vc;
        else if (vc->presenting)
            host = vc->presenting.get();
    }
    if (!host || !host->presented) {
        if (completion) dispatchMain(std::move(completion));
        return;
    }
    auto target = host->presented;
    // Anything the presented screen presents itself goes first, without animation.
    if (target->presented) target->dismissViewControllerAnimated(false);
    bool covers = coversPresenter(*target);
    auto targetView = target->rootView;
    Window* w = targetView ? targetView->window() : nullptr;
    target->beingDismissed = true;
    target->beginAppearanceTransition(false, animated);
    if (covers && host->rootView && w && host->rootView->window() != w) {
        host->rootView->setFrame(w->bounds());
        w->insertSubviewBelowSubview(host->rootView, targetView.get());
    }
    if (covers) {
        host->beginAppearanceTransition(true, animated);
        host->endAppearanceTransition();
    }
    if (targetView) targetView->removeFromSuperview();
    target->endAppearanceTransition();
    target->beingDismissed = false;
    host->presented.reset();
    target->presenting.reset();
    Application::sharedApplication().attemptRotationToDeviceOrientation();
    if (completion) dispatchMain(std::move(completion));
}

bool ViewController::shouldAutorotate() { return true; }

unsigned ViewController::supportedInterfaceOrientations() {
    return Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad
               ? InterfaceOrientationMaskAll
               : InterfaceOrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::preferredInterfaceOrientationForPresentation() { return interfaceOrientation(); }

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    return o == InterfaceOrientation::Portrait;
}

void ViewController::willRotateToInterfaceOrientationDuration(InterfaceOrientation, double) {}
void ViewController::willAnimateRotationToInterfaceOrientationDuration(InterfaceOrientation, double) {}
void ViewController::didRotateFromInterfaceOrientation(InterfaceOrientation) {}

InterfaceOrientation ViewController::interfaceOrientation() const {
    return Application::sharedApplication().statusBarOrientation();
}

StatusBarStyle ViewController::preferredStatusBarStyle() { return StatusBarStyle::Default; }
bool ViewController::prefersStatusBarHidden() { return false; }
void ViewController::setNeedsStatusBarAppearanceUpdate() {}

std::vector<ViewController*> ViewController::childViewControllersForAppearance() const { return {}; }
std::vector<ViewController*> ViewController::childViewControllersForRotation() const {
    return childViewControllersForAppearance();
}

void ViewController::notifyWillRotate(InterfaceOrientation o, double d) {
    willRotateToInterfaceOrientationDuration(o, d);
    for (ViewController* c : childViewControllersForRotation()) c->notifyWillRotate(o, d);
}
void ViewController::notifyWillAnimateRotation(InterfaceOrientation o, double d) {
    willAnimateRotationToInterfaceOrientationDuration(o, d);
    for (ViewController* c : childViewControllersForRotation()) c->notifyWillAnimateRotation(o, d);
}
void ViewController::notifyDidRotate(InterfaceOrientation from) {
    didRotateFromInterfaceOrientation(from);
    for (ViewController* c : childViewControllersForRotation()) c->notifyDidRotate(from);
}
void ViewController::notifyMemoryWarning() {
    didReceiveMemoryWarning();
    for (auto& c : std::vector<std::shared_ptr<ViewController>>(children)) c->notifyMemoryWarning();
    if (presented) presented->notifyMemoryWarning();
}

ViewController* ViewController::decidingController(ViewController* root) {
    ViewController* v = root;
    while (v && v->presented && coversPresenter(*v->presented)) v = v->presented.get();
    return v;
}

ViewController* ViewController::topmostShownController() {
    ViewController* v = this;
    for (;;) {
        if (v->presented) {
            v = v->presented.get();
            continue;
        }
        auto kids = v->childViewControllersForAppearance();
        if (kids.empty()) return v;
        v = kids.back();
    }
}

std::string ViewController::className() const { return detail::demangle(typeid(*this)); }

Responder* ViewController::nextResponder() const {
    if (rootView && rootView->superview()) return rootView->superview();
    if (ViewController* p = presenting.get()) return p;
    return &Application::sharedApplication();
}

}  // namespace kit
