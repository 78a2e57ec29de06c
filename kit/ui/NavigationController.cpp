#include "kit/ui/NavigationController.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
// The navigation controller's own view: lays out bars and content when its size changes.
class NavigationContainerView : public View {
public:
    NavigationContainerView(const Rect& f, NavigationController* n) : View(f), nav(n) {}
    void layoutSubviews() override {
        if (auto* n = nav.get()) n->layoutContainer();
    }
    WeakRef<NavigationController> nav;
};
}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (root) {
        stack.push_back(root);
        adopt(root);
    }
}

NavigationController::~NavigationController() = default;

void NavigationController::adopt(const std::shared_ptr<ViewController>& vc) {
    auto it = std::find(leaving.begin(), leaving.end(), vc);
    if (it != leaving.end()) leaving.erase(it);
    if (vc->parentViewController() != this) addChildViewController(vc);
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar) {
        bar = std::make_shared<NavigationBar>(Rect(0, 0, 320, 44));
        bar->setNavigationController(this);
    }
    return bar;
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
    if (!bottomBar) {
        bottomBar = std::make_shared<Toolbar>(Rect(0, 0, 320, 44));
        bottomBar->setHidden(true);
    }
    return bottomBar;
}

void NavigationController::loadView() {
    auto v = std::make_shared<NavigationContainerView>(Screen::mainScreen()->bounds(), this);
    v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    setView(v);
    v->addSubview(navigationBar());
    v->addSubview(toolbar());
    if (!stack.empty()) {
        shown = stack.back();
        auto content = shown->view();
        v->insertSubviewAtIndex(content, 0);
    }
    updateBars();
    layoutContainer();
}

double NavigationController::barHeight() const {
    bool phoneLandscape = Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Phone &&
                          isLandscape(Application::sharedApplication().statusBarOrientation());
    return phoneLandscape ? 32 : 44;
}

Rect NavigationController::contentFrame() {
    Rect b = view()->bounds();
    double top = 0, bottom = 0;
    double status = Application::sharedApplication().statusBarHeight();
    if (!barHidden) top = status + barHeight();
    if (!toolbarHiddenFlag) bottom = barHeight();
    return Rect(0, top, b.width(), std::max(0.0, b.height() - top - bottom));
}

void NavigationController::layoutContainer() {
    if (!isViewLoaded()) return;
    Rect b = viewIfLoaded()->bounds();
    double status = Application::sharedApplication().statusBarHeight();
    bar->setFrame(Rect(0, status, b.width(), barHeight()));
    bar->setHidden(barHidden);
    bottomBar->setFrame(Rect(0, b.height() - barHeight(), b.width(), barHeight()));
    bottomBar->setHidden(toolbarHiddenFlag);
    Rect content = contentFrame();
    if (shown && shown->isViewLoaded() && content != lastContentFrame) {
        View* v = shown->viewIfLoaded();
        // A screen that turned its own view (a landscape lock) keeps its geometry.
        if (v->transform().isIdentity()) v->setFrame(content);
        lastContentFrame = content;
    }
}

void NavigationController::updateBars() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& vc : stack) items.push_back(vc->navigationItem());
    navigationBar()->setItems(std::move(items));
    auto top = topViewController();
    toolbar()->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void NavigationController::toolbarItemsChanged(bool) { updateBars(); }

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    if (hidden == barHidden) return;
    barHidden = hidden;
    lastContentFrame = {};
    layoutContainer();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    if (hidden == toolbarHiddenFlag) return;
    toolbarHiddenFlag = hidden;
    lastContentFrame = {};
    layoutContainer();
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    for (auto& old : stack)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) leaving.push_back(old);
    stack.clear();
    for (auto& vc : controllers) {
        if (!vc || std::find(stack.begin(), stack.end(), vc) != stack.end()) continue;
        stack.push_back(vc);
        adopt(vc);
    }
    updateBars();
    scheduleTransition(animated);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated) {
    if (!vc || std::find(stack.begin(), stack.end(), vc) != stack.end()) return;
    if (dynamic_cast<NavigationController*>(vc.get())) return;  // the toolkit refuses this too
    stack.push_back(vc);
    adopt(vc);
    vc->view();  // loaded as the push starts
    updateBars();
    scheduleTransition(animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (stack.size() < 2) return nullptr;
    auto top = stack.back();
    stack.pop_back();
    leaving.push_back(top);
    updateBars();
    scheduleTransition(animated);
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (stack.empty()) return {};
    return popToViewController(stack.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* vc,
                                                                                        bool animated) {
    auto it = std::find_if(stack.begin(), stack.end(), [&](auto& x) { return x.get() == vc; });
    if (it == stack.end()) return {};
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
    if (popped.empty()) return {};
    stack.erase(it + 1, stack.end());
    leaving.insert(leaving.end(), popped.begin(), popped.end());
    updateBars();
    scheduleTransition(animated);
    return popped;
}

ViewController* NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    if (ViewController* p = top->presentedViewController()) return p;
    if (ViewController* p = presentedViewController()) return p;
    return top.get();
}

std::shared_ptr<ViewController> NavigationController::viewControllerBelowTop() const {
    return stack.size() < 2 ? nullptr : stack[stack.size() - 2];
}

void NavigationController::scheduleTransition(bool animated) {
    pendingAnimated = animated;
    if (transitionPosted) return;
    transitionPosted = true;
    dispatchMain([token = lifeToken(), this] {
        if (token.expired()) return;
        performTransition();
    });
}

void NavigationController::flushPendingTransition() {
    if (transitionPosted) performTransition();
}

void NavigationController::performTransition() {
    transitionPosted = false;
    auto keep = shared(this);
    auto to = topViewController();
    auto from = shown;
    bool animated = pendingAnimated;
    if (!isViewLoaded() || to == from) {
        if (!isViewLoaded()) shown = nullptr;
        for (auto& vc : std::vector<std::shared_ptr<ViewController>>(leaving))
            if (vc->parentViewController() == this) vc->removeFromParentViewController();
        leaving.clear();
        return;
    }
    bool visible = appearanceState() == AppearanceState::Appeared;
    bool popping = from && std::find(stack.begin(), stack.end(), from) == stack.end();
    if (to && navDelegate) navDelegate->navigationControllerWillShowViewControllerAnimated(*this, *to, animated);
    if (to) to->view();
    if (popping) from->movingFrom = true;
    if (to && !popping) to->movingTo = true;
    if (visible) {
        if (from) from->beginAppearanceTransition(false, animated);
        if (to) to->beginAppearanceTransition(true, animated);
    }
    View* container = viewIfLoaded();
    if (from && from->isViewLoaded() && from->viewIfLoaded()->superview() == container)
        from->viewIfLoaded()->removeFromSuperview();
    shown = to;
    if (to) {
        auto v = to->view();
        lastContentFrame = {};
        container->insertSubviewAtIndex(v, 0);
        layoutContainer();
    }
    updateBars();
    if (visible) {
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
    }
    if (from) from->movingFrom = false;
    if (to) to->movingTo = false;
    for (auto& vc : std::vector<std::shared_ptr<ViewController>>(leaving))
        if (vc->parentViewController() == this && std::find(stack.begin(), stack.end(), vc) == stack.end())
            vc->removeFromParentViewController();
    leaving.clear();
    if (to && navDelegate) navDelegate->navigationControllerDidShowViewControllerAnimated(*this, *to, animated);
}

std::vector<ViewController*> NavigationController::childViewControllersForAppearance() const {
    if (shown) return {shown.get()};
    return {};
}

bool NavigationController::shouldAutorotate() {
    auto top = topViewController();
    return top ? top->shouldAutorotate() : true;
}

unsigned NavigationController::supportedInterfaceOrientations() {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

InterfaceOrientation NavigationController::preferredInterfaceOrientationForPresentation() {
    auto top = topViewController();
    return top ? top->preferredInterfaceOrientationForPresentation() : interfaceOrientation();
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    auto top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(o) : ViewController::shouldAutorotateToInterfaceOrientation(o);
}

void NavigationController::setEditing(bool editing, bool animated) {
    ViewController::setEditing(editing, animated);
}

}  // namespace kit
