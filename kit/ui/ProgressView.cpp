#include "kit/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/GraphicsContext.h"

namespace kit {

ProgressView::ProgressView(ProgressViewStyle s) : View(Rect(0, 0, 150, 2)), style(s) {}
ProgressView::ProgressView(const Rect& frame) : View(frame), style(ProgressViewStyle::Default) {}

void ProgressView::setProgress(float p, bool) {
    p = std::clamp(p, 0.0f, 1.0f);
    if (p == value) return;
    value = p;
    setNeedsDisplay();
}
void ProgressView::setProgressTintColor(std::optional<Color> c) {
    progressTint = std::move(c);
    setNeedsDisplay();
}
void ProgressView::setTrackTintColor(std::optional<Color> c) {
    trackTint = std::move(c);
    setNeedsDisplay();
}

void ProgressView::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    ctx.saveGState();
    ctx.setFillColor(trackTint.value_or(Color(0.72, 0.72, 0.72)));
    ctx.fillRect(b);
    ctx.setFillColor(progressTint.value_or(tintColor().value_or(Color::blueColor())));
    ctx.fillRect(Rect(b.x(), b.y(), b.width() * value, b.height()));
    ctx.restoreGState();
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle s) : style(s) {
    Size size = sizeThatFits({});
    setFrame(Rect(0, 0, size.width, size.height));
    setUserInteractionEnabled(false);
    setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style == ActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::startAnimating() {
    animating = true;
    setHidden(false);
    setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
    animating = false;
    if (hidesStopped) setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesStopped = h;
    if (!animating) setHidden(h);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle s) {
    style = s;
    setNeedsDisplay();
}

void ActivityIndicatorView::setColor(std::optional<Color> c) {
    tint = std::move(c);
    setNeedsDisplay();
}

void ActivityIndicatorView::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    double r = std::min(b.width(), b.height()) / 2;
    Color c = tint.value_or(style == ActivityIndicatorViewStyle::Gray ? Color::grayColor() : Color::whiteColor());
    ctx.saveGState();
    ctx.setLineWidth(std::max(2.0, r / 5));
    ctx.setLineCap(LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        ctx.setStrokeColor(c.colorWithAlphaComponent(c.a() * (0.25 + 0.75 * i / 11.0)));
        ctx.beginPath();
        ctx.moveToPoint(b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5);
        ctx.addLineToPoint(b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9);
        ctx.strokePath();
    }
    ctx.restoreGState();
}

}  // namespace kit
