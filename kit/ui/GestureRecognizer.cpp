#include "kit/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/View.h"

namespace kit {

GestureEvent GestureEvent::tap(Point p, int taps, int touches) {
    GestureEvent e;
    e.kind = Kind::Tap;
    e.location = p;
    e.taps = taps;
    e.touches = touches;
    return e;
}
GestureEvent GestureEvent::swipe(Point p, unsigned direction, int touches) {
    GestureEvent e;
    e.kind = Kind::Swipe;
    e.location = p;
    e.direction = direction;
    e.touches = touches;
    double d = 100;
    e.translation = {direction == SwipeGestureRecognizerDirectionRight ? d : direction == SwipeGestureRecognizerDirectionLeft ? -d : 0,
                     direction == SwipeGestureRecognizerDirectionDown ? d : direction == SwipeGestureRecognizerDirectionUp ? -d : 0};
    return e;
}
GestureEvent GestureEvent::pan(Point p, Point translation, int touches, int steps) {
    GestureEvent e;
    e.kind = Kind::Pan;
    e.location = p;
    e.translation = translation;
    e.touches = touches;
    e.steps = std::max(1, steps);
    return e;
}
GestureEvent GestureEvent::pinch(Point p, double scale, int steps) {
    GestureEvent e;
    e.kind = Kind::Pinch;
    e.location = p;
    e.scale = scale;
    e.touches = 2;
    e.steps = std::max(1, steps);
    return e;
}
GestureEvent GestureEvent::longPress(Point p, double duration, int touches) {
    GestureEvent e;
    e.kind = Kind::LongPress;
    e.location = p;
    e.duration = duration;
    e.touches = touches;
    return e;
}

void GestureRecognizer::removeTarget(const Object* target) {
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [&](const Action& a) { return !target || a.target() == target; }),
                  actions.end());
}

void GestureRecognizer::requireGestureRecognizerToFail(GestureRecognizer* other) {
    if (other) mustFail.push_back(WeakRef<GestureRecognizer>(other));
}

Point GestureRecognizer::locationInView(const View* v) const {
    if (!v) return windowLocation;
    return v->convertPointFromView(windowLocation, nullptr);
}

void GestureRecognizer::attachToView(View* v) { attached = WeakRef<View>(v); }

void GestureRecognizer::setState(GestureRecognizerState s) {
    currentState = s;
    if (s == GestureRecognizerState::Began || s == GestureRecognizerState::Changed ||
        s == GestureRecognizerState::Ended || s == GestureRecognizerState::Cancelled)
        sendActions();
}

void GestureRecognizer::sendActions() {
    auto copy = actions;
    for (auto& a : copy) a(this);
}

void GestureRecognizer::prepare(const GestureEvent& e) {
    windowLocation = e.location;
    touchCount = e.touches;
}

void GestureRecognizer::deliver(const GestureEvent& e) {
    prepare(e);
    setState(GestureRecognizerState::Ended);
    currentState = GestureRecognizerState::Possible;
}

bool TapGestureRecognizer::accepts(const GestureEvent& e) const {
    return e.kind == GestureEvent::Kind::Tap && e.touches == touches && e.taps >= taps;
}

bool SwipeGestureRecognizer::accepts(const GestureEvent& e) const {
    if (e.touches != touches) return false;
    if (e.kind == GestureEvent::Kind::Swipe) return (e.direction & dir) != 0;
    if (e.kind != GestureEvent::Kind::Pan) return false;
    // A drag that goes mostly one way far enough counts as a swipe that way.
    double dx = e.translation.x, dy = e.translation.y;
    unsigned d = 0;
    if (std::abs(dx) >= 50 && std::abs(dx) > 2 * std::abs(dy))
        d = dx > 0 ? SwipeGestureRecognizerDirectionRight : SwipeGestureRecognizerDirectionLeft;
    else if (std::abs(dy) >= 50 && std::abs(dy) > 2 * std::abs(dx))
        d = dy > 0 ? SwipeGestureRecognizerDirectionDown : SwipeGestureRecognizerDirectionUp;
    return (d & dir) != 0;
}

bool PanGestureRecognizer::accepts(const GestureEvent& e) const {
    return (e.kind == GestureEvent::Kind::Pan || e.kind == GestureEvent::Kind::Swipe) && e.touches >= minTouches &&
           e.touches <= maxTouches;
}

Point PanGestureRecognizer::translationInView(const View*) const { return translation; }
void PanGestureRecognizer::setTranslationInView(Point t, const View*) { translation = t; }
Point PanGestureRecognizer::velocityInView(const View*) const { return velocity; }

void PanGestureRecognizer::deliver(const GestureEvent& e) {
    prepare(e);
    int steps = std::max(1, e.steps);
    Point start = e.location;
    translation = {0, 0};
    velocity = {e.translation.x / 0.3, e.translation.y / 0.3};
    setState(GestureRecognizerState::Began);
    Point last{0, 0};
    for (int i = 1; i <= steps; ++i) {
        Point now{e.translation.x * i / steps, e.translation.y * i / steps};
        // Whatever the action did to the translation (often reset to zero) carries on from there.
        translation = {translation.x + now.x - last.x, translation.y + now.y - last.y};
        last = now;
        windowLocation = {start.x + now.x, start.y + now.y};
        setState(GestureRecognizerState::Changed);
    }
    setState(GestureRecognizerState::Ended);
    setState(GestureRecognizerState::Possible);
}

bool PinchGestureRecognizer::accepts(const GestureEvent& e) const { return e.kind == GestureEvent::Kind::Pinch; }

void PinchGestureRecognizer::deliver(const GestureEvent& e) {
    prepare(e);
    int steps = std::max(1, e.steps);
    pinchScale = 1;
    setState(GestureRecognizerState::Began);
    double lastFactor = 1;
    for (int i = 1; i <= steps; ++i) {
        double factor = std::pow(e.scale, double(i) / steps);
        pinchScale *= factor / lastFactor;
        lastFactor = factor;
        pinchVelocity = (e.scale - 1) / 0.3;
        setState(GestureRecognizerState::Changed);
    }
    setState(GestureRecognizerState::Ended);
    setState(GestureRecognizerState::Possible);
}

bool LongPressGestureRecognizer::accepts(const GestureEvent& e) const {
    return e.kind == GestureEvent::Kind::LongPress && e.touches == touches && e.duration >= minDuration;
}

void LongPressGestureRecognizer::deliver(const GestureEvent& e) {
    prepare(e);
    setState(GestureRecognizerState::Began);
    setState(GestureRecognizerState::Ended);
    setState(GestureRecognizerState::Possible);
}

}  // namespace kit
