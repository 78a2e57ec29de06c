#include "kit/ui/Control.h"

#include <algorithm>

namespace kit {

void Control::setEnabled(bool e) {
    if (e == enabled) return;
    enabled = e;
    setNeedsDisplay();
}
void Control::setSelected(bool s) {
    if (s == selected) return;
    selected = s;
    setNeedsDisplay();
}
void Control::setHighlighted(bool h) {
    if (h == highlighted) return;
    highlighted = h;
    setNeedsDisplay();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted) s |= ControlStateHighlighted;
    if (!enabled) s |= ControlStateDisabled;
    if (selected) s |= ControlStateSelected;
    return s;
}

void Control::setContentHorizontalAlignment(ControlContentHorizontalAlignment a) {
    hAlign = a;
    setNeedsDisplay();
}
void Control::setContentVerticalAlignment(ControlContentVerticalAlignment a) {
    vAlign = a;
    setNeedsDisplay();
}

void Control::addAction(Action action, unsigned events) {
    if (action) actions.emplace_back(events, std::move(action));
}

void Control::removeTarget(const Object* target, unsigned events) {
    for (auto& [ev, a] : actions)
        if (!target || a.target() == target) ev &= ~events;
    actions.erase(std::remove_if(actions.begin(), actions.end(), [](auto& p) { return p.first == 0; }), actions.end());
}

std::vector<const Object*> Control::allTargets() const {
    std::vector<const Object*> out;
    for (auto& [ev, a] : actions)
        if (const Object* t = a.target(); t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    return out;
}

unsigned Control::allControlEvents() const {
    unsigned all = 0;
    for (auto& [ev, a] : actions) all |= ev;
    return all;
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = sharedView();
    auto copy = actions;  // an action may change the list
    for (auto& [ev, a] : copy)
        if (ev & events) a(this);
}

bool Control::beginTrackingWithTouch(const Touch&) { return true; }
bool Control::continueTrackingWithTouch(const Touch&) { return true; }
void Control::endTrackingWithTouch(const Touch&) {}
void Control::cancelTrackingWithEvent() {}

void Control::touchDown(Point p, int tapCount) {
    if (!enabled) return;
    auto keep = sharedView();
    tracking = true;
    touchInside = true;
    current = Touch{p, p, p, tapCount};
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown | (tapCount > 1 ? ControlEventTouchDownRepeat : 0u));
    keepTracking = beginTrackingWithTouch(current);
}

void Control::touchMoved(Point p) {
    if (!tracking) return;
    auto keep = sharedView();
    current.previousLocation = current.location;
    current.location = p;
    bool inside = bounds().insetBy(-70, -70).contains(p);
    unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (inside != touchInside) events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    touchInside = inside;
    setHighlighted(inside);
    if (keepTracking) keepTracking = continueTrackingWithTouch(current);
    sendActionsForControlEvents(events);
}

void Control::touchUp(Point p) {
    if (!tracking) return;
    auto keep = sharedView();
    current.previousLocation = current.location;
    current.location = p;
    touchInside = bounds().insetBy(-70, -70).contains(p);
    tracking = false;
    endTrackingWithTouch(current);
    setHighlighted(false);
    sendActionsForControlEvents(touchInside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchCancelled() {
    if (!tracking) return;
    tracking = false;
    cancelTrackingWithEvent();
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

void Control::tap() {
    Point c{bounds().midX(), bounds().midY()};
    touchDown(c);
    touchUp(c);
}

}  // namespace kit
