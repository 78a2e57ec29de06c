#include "kit/ui/View.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "kit/ui/detail/Demangle.h"

namespace kit {

void AnimationDelegate::animationWillStartContext(const std::string&, void*) {}
void AnimationDelegate::animationDidStopFinishedContext(const std::string&, bool, void*) {}

View::View(const Rect& frame) {
    centerPoint = frame.center();
    boundsRect = Rect(0, 0, frame.width(), frame.height());
}

View::~View() {
    for (auto& c : children) c->parent = nullptr;
}

Rect View::frame() const {
    if (xform.isIdentity())
        return Rect(centerPoint.x - boundsRect.width() / 2, centerPoint.y - boundsRect.height() / 2, boundsRect.width(),
                    boundsRect.height());
    Rect r = xform.applyToRect(Rect(-boundsRect.width() / 2, -boundsRect.height() / 2, boundsRect.width(),
                                    boundsRect.height()));
    return r.offsetBy(centerPoint.x, centerPoint.y);
}

void View::setFrame(const Rect& f) {
    Size size = f.size;
    if (!xform.isIdentity()) {
        AffineTransform linear = xform;
        linear.tx = linear.ty = 0;
        size = linear.inverted().applyToRect(Rect(0, 0, f.width(), f.height())).size;
    }
    centerPoint = f.center();
    setBounds(Rect(boundsRect.origin, size));
    changed();
}

void View::setBounds(const Rect& b) {
    Size old = boundsRect.size;
    if (b == boundsRect) return;
    boundsRect = b;
    if (old != b.size) boundsSizeChanged(old);
    changed();
}

void View::boundsSizeChanged(Size oldSize) {
    if (autoresizesSubs) resizeSubviewsWithOldSize(oldSize);
    setNeedsLayout();
}

namespace {
// Shares a change of the superview's size among the flexible parts of one axis, in proportion
// to their sizes (equally when they are all zero), as the phone's autoresizing does.
void distribute(double delta, bool fa, double& a, bool fb, double& b, bool fc, double& c) {
    int n = int(fa) + int(fb) + int(fc);
    if (n == 0 || delta == 0) return;
    double total = (fa ? a : 0) + (fb ? b : 0) + (fc ? c : 0);
    auto share = [&](bool f, double v) { return !f ? 0.0 : (total > 0 ? delta * v / total : delta / n); };
    double da = share(fa, a), db = share(fb, b), dc = share(fc, c);
    a += da;
    b += db;
    c += dc;
}
}  // namespace

void View::resizeSubviewsWithOldSize(Size old) {
    Size now = boundsRect.size;
    for (auto& v : children) {
        unsigned m = v->autoresizing;
        if (m == ViewAutoresizingNone) continue;
        Rect f = v->frame();
        double left = f.x(), width = f.width(), right = old.width - f.maxX();
        double top = f.y(), height = f.height(), bottom = old.height - f.maxY();
        distribute(now.width - old.width, m & ViewAutoresizingFlexibleLeftMargin, left, m & ViewAutoresizingFlexibleWidth,
                   width, m & ViewAutoresizingFlexibleRightMargin, right);
        distribute(now.height - old.height, m & ViewAutoresizingFlexibleTopMargin, top,
                   m & ViewAutoresizingFlexibleHeight, height, m & ViewAutoresizingFlexibleBottomMargin, bottom);
        v->setFrame(Rect(left, top, std::max(0.0, width), std::max(0.0, height)));
    }
}

void View::setCenter(Point c) {
    if (c == centerPoint) return;
    centerPoint = c;
    changed();
}

void View::setTransform(const AffineTransform& t) {
    xform = t;
    changed();
}

void View::setAlpha(double a) {
    alphaValue = std::clamp(a, 0.0, 1.0);
    changed();
}

void View::setHidden(bool h) {
    if (h == hidden) return;
    hidden = h;
    if (h) endEditing(true);
    changed();
}

void View::setBackgroundColor(std::optional<Color> c) {
    background = std::move(c);
    changed();
}

void View::setOpaque(bool o) { opaque = o; }

void View::setClipsToBounds(bool c) {
    clips = c;
    changed();
}

void View::setContentMode(ViewContentMode m) {
    mode = m;
    changed();
}

std::optional<Color> View::tintColor() const {
    for (const View* v = this; v; v = v->parent)
        if (v->tint) return v->tint;
    return Color(0, 122 / 255.0, 1);
}

void View::setTintColor(std::optional<Color> c) {
    tint = std::move(c);
    changed();
}

void View::setCornerRadius(double r) {
    radius = r;
    changed();
}
void View::setBorderWidth(double w) {
    border = w;
    changed();
}
void View::setBorderColor(std::optional<Color> c) {
    borderCol = std::move(c);
    changed();
}

// ---- tree

void View::attachChild(std::shared_ptr<View> view, std::size_t index) {
    if (!view || view.get() == this) return;
    Window* oldWindow = view->window();
    if (view->parent == this) {
        auto it = std::find(children.begin(), children.end(), view);
        std::size_t from = std::size_t(it - children.begin());
        children.erase(it);
        if (index > from) --index;
        children.insert(children.begin() + std::ptrdiff_t(std::min(index, children.size())), view);
        changed();
        return;
    }
    if (view->parent) view->removeFromSuperview();
    children.insert(children.begin() + std::ptrdiff_t(std::min(index, children.size())), view);
    view->parent = this;
    didAddSubview(view.get());
    view->didMoveToSuperview();
    if (view->window() != oldWindow) view->notifyWindowChange();
    changed();
}

void View::notifyWindowChange() {
    if (!window()) endEditing(true);
    didMoveToWindow();
    if (needsLayout && window()) window()->scheduleLayout();
    for (auto& c : std::vector<std::shared_ptr<View>>(children)) c->notifyWindowChange();
}

void View::addSubview(std::shared_ptr<View> view) { attachChild(std::move(view), children.size()); }

void View::insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index) { attachChild(std::move(view), index); }

void View::insertSubviewAboveSubview(std::shared_ptr<View> view, const View* sibling) {
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == sibling; });
    attachChild(std::move(view), it == children.end() ? children.size() : std::size_t(it - children.begin()) + 1);
}

void View::insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling) {
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == sibling; });
    attachChild(std::move(view), it == children.end() ? 0 : std::size_t(it - children.begin()));
}

void View::removeFromSuperview() {
    View* p = parent;
    if (!p) return;
    Window* oldWindow = window();
    if (oldWindow) oldWindow->markNeedsRedraw();
    p->willRemoveSubview(this);
    auto keep = sharedView();  // stay alive while the hooks run
    auto it = std::find_if(p->children.begin(), p->children.end(), [&](auto& c) { return c.get() == this; });
    parent = nullptr;
    if (oldWindow) notifyWindowChange();
    didMoveToSuperview();
    if (it != p->children.end()) p->children.erase(it);
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == view; });
    if (it == children.end()) return;
    auto v = *it;
    children.erase(it);
    children.push_back(v);
    changed();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == view; });
    if (it == children.end()) return;
    auto v = *it;
    children.erase(it);
    children.insert(children.begin(), v);
    changed();
}

bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->parent)
        if (v == view) return true;
    return false;
}

std::shared_ptr<View> View::viewWithTag(int t) {
    if (tagValue == t) return sharedView();
    for (auto& c : children)
        if (auto v = c->viewWithTag(t)) return v;
    return nullptr;
}

void View::setViewController(ViewController* vc) { controller = WeakRef<ViewController>(vc); }

Window* View::window() const { return parent ? parent->window() : nullptr; }

Responder* View::nextResponder() const {
    if (ViewController* vc = controller.get()) return vc;
    return parent;
}

// ---- layout and drawing

void View::setNeedsLayout() {
    needsLayout = true;
    if (Window* w = window()) w->scheduleLayout();
}

void View::layoutIfNeeded() {
    if (needsLayout) {
        needsLayout = false;
        ViewController* vc = controller.get();
        if (vc) vc->viewWillLayoutSubviews();
        layoutSubviews();
        if (vc) vc->viewDidLayoutSubviews();
    }
    for (auto& c : std::vector<std::shared_ptr<View>>(children)) c->layoutIfNeeded();
}

void View::layoutSubviews() {}

Size View::sizeThatFits(Size) const { return boundsRect.size; }

void View::sizeToFit() {
    Size s = sizeThatFits(boundsRect.size);
    Rect f = frame();
    setFrame(Rect(f.origin, s));
}

void View::setNeedsDisplay() { changed(); }

void View::drawRect(const Rect&, GraphicsContext&) {}

void View::changed() const {
    ++changes;
    if (Window* w = window()) w->markNeedsRedraw();
}

// ---- coordinates

namespace {
Point toSuper(const View* v, Point p) {
    Rect b = v->bounds();
    Point c = v->center();
    Point rel{p.x - b.midX(), p.y - b.midY()};
    Point t = v->transform().apply(rel);
    return {c.x + t.x, c.y + t.y};
}
Point fromSuper(const View* v, Point p) {
    Rect b = v->bounds();
    Point c = v->center();
    Point t = v->transform().inverted().apply(Point{p.x - c.x, p.y - c.y});
    return {b.midX() + t.x, b.midY() + t.y};
}
// Up to the root of the tree (the window, or the topmost superview).
Point toRoot(const View* v, Point p, const View** root) {
    while (v->superview()) {
        p = toSuper(v, p);
        v = v->superview();
    }
    *root = v;
    return p;
}
Point fromRoot(const View* v, Point p) {
    std::vector<const View*> chain;
    for (const View* x = v; x->superview(); x = x->superview()) chain.push_back(x);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuper(*it, p);
    return p;
}
}  // namespace

Point View::convertPointToView(Point p, const View* to) const {
    const View* root = nullptr;
    Point r = toRoot(this, p, &root);
    if (!to) return r;
    return fromRoot(to, r);
}

Point View::convertPointFromView(Point p, const View* from) const {
    if (!from) return fromRoot(this, p);
    return from->convertPointToView(p, this);
}

Rect View::convertRectToView(const Rect& r, const View* to) const {
    Point a = convertPointToView({r.minX(), r.minY()}, to), b = convertPointToView({r.maxX(), r.minY()}, to);
    Point c = convertPointToView({r.minX(), r.maxY()}, to), d = convertPointToView({r.maxX(), r.maxY()}, to);
    double x1 = std::min({a.x, b.x, c.x, d.x}), x2 = std::max({a.x, b.x, c.x, d.x});
    double y1 = std::min({a.y, b.y, c.y, d.y}), y2 = std::max({a.y, b.y, c.y, d.y});
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect View::convertRectFromView(const Rect& r, const View* from) const {
    if (!from) {
        Point a = fromRoot(this, {r.minX(), r.minY()}), b = fromRoot(this, {r.maxX(), r.maxY()});
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
    return from->convertRectToView(r, this);
}

bool View::pointInside(Point p) const { return boundsRect.contains(p); }

View* View::hitTest(Point p) {
    if (hidden || !interaction || alphaValue < 0.01) return nullptr;
    if (!pointInside(p)) return nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        View* c = it->get();
        if (View* hit = c->hitTest(fromSuper(c, p))) return hit;
    }
    return this;
}

bool View::tapReceived(Point) { return false; }

bool View::isVisibleOnScreen() const {
    if (!window()) return false;
    for (const View* v = this; v; v = v->parent)
        if (v->hidden || v->alphaValue < 0.01) return false;
    return true;
}

// ---- gestures and editing

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) {
    if (!g) return;
    if (View* old = g->view(); old && old != this) old->removeGestureRecognizer(g.get());
    if (std::find(gestures.begin(), gestures.end(), g) == gestures.end()) gestures.push_back(g);
    g->attachToView(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    auto it = std::find_if(gestures.begin(), gestures.end(), [&](auto& x) { return x.get() == g; });
    if (it == gestures.end()) return;
    (*it)->attachToView(nullptr);
    gestures.erase(it);
}

bool View::endEditing(bool force) {
    Responder* r = Responder::firstResponder();
    auto* v = dynamic_cast<View*>(r);
    if (!v || !v->isDescendantOfView(this)) return true;
    if (v->resignFirstResponder()) return true;
    if (force) {
        setFirstResponder(nullptr);
        return true;
    }
    return false;
}

std::string View::className() const { return detail::demangle(typeid(*this)); }

// ---- animations

namespace {
struct AnimationBlock {
    std::string id;
    void* context = nullptr;
    WeakRef<AnimationDelegate> delegate;
};
std::vector<AnimationBlock>& openBlocks() {
    static std::vector<AnimationBlock> blocks;
    return blocks;
}
bool& animationsEnabled() {
    static bool enabled = true;
    return enabled;
}
int& animations() {
    static int n = 0;
    return n;
}
}  // namespace

void View::animateWithDuration(double duration, const std::function<void()>& animationsFn,
                               std::function<void(bool)> completion) {
    animateWithDurationDelayOptions(duration, 0, 0, animationsFn, std::move(completion));
}

void View::animateWithDurationDelayOptions(double, double, unsigned, const std::function<void()>& animationsFn,
                                           std::function<void(bool)> completion) {
    ++animations();
    if (animationsFn) animationsFn();
    if (completion) dispatchMain([completion = std::move(completion)] { completion(true); });
}

void View::beginAnimations(std::string animationID, void* context) {
    openBlocks().push_back(AnimationBlock{std::move(animationID), context, {}});
}
void View::setAnimationDuration(double) {}
void View::setAnimationDelay(double) {}
void View::setAnimationCurve(ViewAnimationCurve) {}
void View::setAnimationBeginsFromCurrentState(bool) {}
void View::setAnimationDelegate(AnimationDelegate* delegate) {
    if (!openBlocks().empty()) openBlocks().back().delegate = WeakRef<AnimationDelegate>(delegate);
}

void View::commitAnimations() {
    if (openBlocks().empty()) return;
    AnimationBlock b = openBlocks().back();
    openBlocks().pop_back();
    ++animations();
    // The changes are already made; the delegate hears of the start and the end on the main loop.
    dispatchMain([b] {
        if (auto* d = b.delegate.get()) d->animationWillStartContext(b.id, b.context);
        if (auto* d = b.delegate.get()) d->animationDidStopFinishedContext(b.id, true, b.context);
    });
}

bool View::areAnimationsEnabled() { return animationsEnabled(); }
void View::setAnimationsEnabled(bool enabled) { animationsEnabled() = enabled; }
void View::performWithoutAnimation(const std::function<void()>& changes) {
    bool was = animationsEnabled();
    animationsEnabled() = false;
    if (changes) changes();
    animationsEnabled() = was;
}
int View::animationCount() { return animations(); }

std::shared_ptr<Image> View::renderToImage(double scale) { return GraphicsContext::renderView(*this, scale); }

}  // namespace kit
