#include "kit/ui/Switch.h"

#include <cmath>

#include "kit/ui/GraphicsContext.h"

namespace kit {

Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, Size{51, 31})) {}

void Switch::setFrame(const Rect& frame) { Control::setFrame(Rect(frame.origin, Size{51, 31})); }

void Switch::setOn(bool o, bool) {
    if (o == on) return;
    on = o;
    setNeedsDisplay();
}

void Switch::setOnTintColor(std::optional<Color> c) {
    onTint = std::move(c);
    setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch&) {
    if (!isTouchInside()) return;
    setOn(!on, true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    ctx.saveGState();
    ctx.setFillColor(on ? onTint.value_or(Color(0.3, 0.85, 0.4)) : Color(0.9, 0.9, 0.9));
    ctx.beginPath();
    double r = b.height() / 2;
    ctx.addArc(b.x() + r, b.midY(), r, M_PI / 2, 3 * M_PI / 2, false);
    ctx.addArc(b.maxX() - r, b.midY(), r, -M_PI / 2, M_PI / 2, false);
    ctx.closePath();
    ctx.fillPath();
    ctx.setFillColor(Color::whiteColor());
    double cx = on ? b.maxX() - r : b.x() + r;
    ctx.fillEllipseInRect(Rect(cx - r + 2, b.y() + 2, 2 * r - 4, 2 * r - 4));
    ctx.restoreGState();
}

}  // namespace kit
