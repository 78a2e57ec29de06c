#include "kit/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/Control.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/OverlayView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {

namespace {
bool isOverlay(const View* v) { return dynamic_cast<const OverlayView*>(v) != nullptr; }
}  // namespace

Window::Window(const Rect& frame) : View(frame) {}

Window::Window() : View(Screen::mainScreen()->bounds()) {}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (root == vc) return;
    auto old = root;
    bool shown = !isHidden() && Application::sharedApplication().keyWindow() != nullptr &&
                 std::find_if(Application::sharedApplication().windows().begin(),
                              Application::sharedApplication().windows().end(),
                              [&](auto& w) { return w.get() == this; }) != Application::sharedApplication().windows().end();
    if (old) {
        if (shown) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded() && old->viewIfLoaded()->superview() == this) old->viewIfLoaded()->removeFromSuperview();
        if (shown) old->endAppearanceTransition();
    }
    root = std::move(vc);
    if (!root) return;
    auto v = root->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    if (shown) root->beginAppearanceTransition(true, false);
    insertSubviewAtIndex(v, 0);
    if (shown) root->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    auto& app = Application::sharedApplication();
    setHidden(false);
    app.windowBecameVisible(std::static_pointer_cast<Window>(sharedView()));
    if (!onScreen || onScreen->isMain()) makeKeyWindow();
    if (root && root->appearanceState() == AppearanceState::Disappeared) {
        auto v = root->view();
        if (v->superview() != this) {
            v->setFrame(bounds());
            insertSubviewAtIndex(v, 0);
        }
        root->beginAppearanceTransition(true, false);
        root->endAppearanceTransition();
    }
    app.attemptRotationToDeviceOrientation();
    markNeedsRedraw();
}

void Window::makeKeyWindow() { Application::sharedApplication().setKeyWindow(this); }

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow() == this; }

void Window::setScreen(std::shared_ptr<Screen> s) {
    onScreen = std::move(s);
    fitToScreen();
}

void Window::setHidden(bool h) {
    if (h == isHidden()) return;
    View::setHidden(h);
    if (h) Application::sharedApplication().windowWasHidden(this);
}

Responder* Window::nextResponder() const { return &Application::sharedApplication(); }

void Window::fitToScreen() {
    auto s = onScreen ? onScreen : Screen::mainScreen();
    Rect b = s->bounds();
    if (!b.isEmpty()) setFrame(b);
}

void Window::markNeedsRedraw() {
    ++generation;
    dirty = true;
    if (redrawHandler && !redrawPosted) {
        redrawPosted = true;
        dispatchMain([token = lifeToken(), this] {
            if (token.expired()) return;
            redrawPosted = false;
            if (redrawHandler) redrawHandler();
        });
    }
}

void Window::videoChanged() {
    if (videoRedrawHandler)
        videoRedrawHandler();
    else
        markNeedsRedraw();
}

void Window::scheduleLayout() {
    if (layoutPosted) return;
    layoutPosted = true;
    dispatchMain([token = lifeToken(), this] {
        if (token.expired()) return;
        layoutPass();
    });
}

void Window::layoutPass() {
    layoutPosted = false;
    auto keep = sharedView();
    // Layout may ask for more layout: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        layoutIfNeeded();
        if (!layoutPosted) break;
        layoutPosted = false;
    }
}

void Window::addPresentedView(std::shared_ptr<View> view) {
    std::size_t index = subviews().size();
    for (std::size_t i = 0; i < subviews().size(); ++i)
        if (isOverlay(subviews()[i].get())) {
            index = i;
            break;
        }
    insertSubviewAtIndex(std::move(view), index);
}

void Window::addOverlay(std::shared_ptr<View> view) { addSubview(std::move(view)); }

namespace {

Control* controlAt(View* hit) {
    for (View* v = hit; v; v = v->superview()) {
        if (auto* c = dynamic_cast<Control*>(v)) return c->isEnabled() ? c : nullptr;
        if (dynamic_cast<Window*>(v)) break;
    }
    return nullptr;
}

// The gesture recognisers from the view under the point up to the window, nearest first.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersAt(View* hit) {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (View* v = hit; v; v = v->superview())
        for (auto& g : v->gestureRecognizers())
            if (g->isEnabled()) out.push_back(g);
    return out;
}

bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    auto* da = a.delegate();
    auto* db = b.delegate();
    return (da && da->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) ||
           (db && db->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a));
}

bool mayBegin(GestureRecognizer& g, const GestureEvent& e) {
    auto* d = g.delegate();
    if (!d) return true;
    Touch t;
    if (View* v = g.view()) t.location = v->convertPointFromView(e.location, nullptr);
    t.startLocation = t.previousLocation = t.location;
    t.tapCount = e.taps;
    return d->gestureRecognizerShouldReceiveTouch(g, t) && d->gestureRecognizerShouldBegin(g);
}

// Runs the recognisers that take the event: the nearest wins unless delegates allow several;
// one that must wait for another's failure gives way when that other takes the event.
bool runRecognizers(const std::vector<std::shared_ptr<GestureRecognizer>>& all, const GestureEvent& e,
                    int firstTap = 1) {
    std::vector<std::shared_ptr<GestureRecognizer>> winners;
    auto consider = [&](const std::shared_ptr<GestureRecognizer>& g, const GestureEvent& stepEvent) {
        if (!g->accepts(stepEvent)) return;
        for (auto& req : g->failureRequirements())
            if (auto* other = req.get(); other && other->isEnabled() && other->view() && other->accepts(e)) return;
        for (auto& w : winners)
            if (w != g && !simultaneous(*w, *g)) return;
        if (!mayBegin(*g, e)) return;
        winners.push_back(g);
        g->deliver(stepEvent);
    };
    if (e.kind == GestureEvent::Kind::Tap) {
        // Taps in a row: single-tap recognisers take the first tap, double-tap ones the second;
        // each tap is a touch sequence of its own.
        bool any = false;
        for (int k = std::max(1, firstTap); k <= e.taps; ++k) {
            winners.clear();
            GestureEvent step = e;
            step.taps = k;
            for (auto& g : all) {
                auto* tap = dynamic_cast<TapGestureRecognizer*>(g.get());
                if (tap && tap->numberOfTapsRequired() == k) consider(g, step);
            }
            any = any || !winners.empty();
        }
        return any;
    }
    for (auto& g : all) consider(g, e);
    if (winners.empty() && e.kind == GestureEvent::Kind::Pan) {
        for (auto& g : all)
            if (dynamic_cast<SwipeGestureRecognizer*>(g.get())) consider(g, e);
    }
    return !winners.empty();
}

}  // namespace

bool Window::sendTap(Point p, int tapCount, int touches, int firstTap) {
    auto keep = sharedView();
    View* hit = hitTest(p);
    if (!hit) return false;
    if (touches == 1) {
        if (Control* c = controlAt(hit)) {
            Point local = c->convertPointFromView(p, nullptr);
            auto hold = c->sharedView();
            for (int i = firstTap; i <= tapCount; ++i) {
                c->touchDown(local, i);
                c->touchUp(local);
            }
            return true;
        }
    }
    if (runRecognizers(recognizersAt(hit), GestureEvent::tap(p, tapCount, touches), firstTap)) return true;
    bool any = false;
    for (int i = firstTap; i <= tapCount; ++i) {
        for (View* v = hit; v; v = v->superview()) {
            auto hold = v->sharedView();
            if (v->tapReceived(v->convertPointFromView(p, nullptr))) {
                any = true;
                break;
            }
        }
    }
    return any;
}

bool Window::sendGesture(const GestureEvent& g) {
    if (g.kind == GestureEvent::Kind::Tap) return sendTap(g.location, g.taps, g.touches);
    auto keep = sharedView();
    View* hit = hitTest(g.location);
    if (!hit) return false;
    if (runRecognizers(recognizersAt(hit), g)) return true;
    // A leftward swipe over a table row that no recogniser took: swipe to delete.
    bool left = (g.kind == GestureEvent::Kind::Swipe && g.direction == SwipeGestureRecognizerDirectionLeft) ||
                (g.kind == GestureEvent::Kind::Pan && g.translation.x <= -50 &&
                 std::abs(g.translation.x) > 2 * std::abs(g.translation.y));
    if (left)
        for (View* v = hit; v; v = v->superview())
            if (auto* cell = dynamic_cast<TableViewCell*>(v)) {
                auto* table = cell->tableView();
                auto ip = table ? table->indexPathForCell(cell) : std::nullopt;
                return ip && table->userSwipeToDelete(*ip);
            }
    if (g.kind == GestureEvent::Kind::Pan)
        return sendScroll(g.location, -g.translation.x, -g.translation.y);
    return false;
}

bool Window::sendTouchDown(Point p) {
    View* hit = hitTest(p);
    Control* c = hit ? controlAt(hit) : nullptr;
    tracking = WeakRef<View>(c);
    if (!c) return false;
    c->touchDown(c->convertPointFromView(p, nullptr));
    return true;
}

bool Window::sendTouchMoved(Point p) {
    auto* c = dynamic_cast<Control*>(tracking.get());
    if (!c) return false;
    c->touchMoved(c->convertPointFromView(p, nullptr));
    return true;
}

bool Window::sendTouchUp(Point p) {
    auto* c = dynamic_cast<Control*>(tracking.get());
    tracking.reset();
    if (!c) return false;
    c->touchUp(c->convertPointFromView(p, nullptr));
    return true;
}

bool Window::sendScroll(Point p, double dx, double dy) {
    View* hit = hitTest(p);
    for (View* v = hit; v; v = v->superview())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->isScrollEnabled()) {
            s->userScrollBy(dx, dy);
            return true;
        }
    return false;
}

}  // namespace kit
