#include "kit/ui/Slider.h"

#include <algorithm>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"

namespace kit {

Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(float v, bool) {
    v = std::clamp(v, minimum, std::max(minimum, maximum));
    if (v == current) return;
    current = v;
    setNeedsDisplay();
}
void Slider::setMinimumValue(float v) {
    minimum = v;
    if (maximum < minimum) maximum = minimum;
    setValue(current);
    setNeedsDisplay();  // the same value may sit elsewhere on the new range
}
void Slider::setMaximumValue(float v) {
    maximum = v;
    if (minimum > maximum) minimum = maximum;
    setValue(current);
    setNeedsDisplay();
}
void Slider::setMinimumTrackTintColor(std::optional<Color> c) {
    minTint = std::move(c);
    setNeedsDisplay();
}
void Slider::setMaximumTrackTintColor(std::optional<Color> c) {
    maxTint = std::move(c);
    setNeedsDisplay();
}
void Slider::setThumbTintColor(std::optional<Color> c) {
    thumbTint = std::move(c);
    setNeedsDisplay();
}
void Slider::setThumbImage(std::shared_ptr<Image> image, unsigned state) {
    thumbs[state] = std::move(image);
    setNeedsDisplay();
}
std::shared_ptr<Image> Slider::thumbImageForState(unsigned state) const {
    if (auto it = thumbs.find(state); it != thumbs.end()) return it->second;
    if (auto it = thumbs.find(ControlStateNormal); it != thumbs.end()) return it->second;
    return nullptr;
}
void Slider::setMinimumTrackImage(std::shared_ptr<Image> image, unsigned state) {
    minTracks[state] = std::move(image);
    setNeedsDisplay();
}
void Slider::setMaximumTrackImage(std::shared_ptr<Image> image, unsigned state) {
    maxTracks[state] = std::move(image);
    setNeedsDisplay();
}

Rect Slider::trackRect() const {
    Rect b = bounds();
    const double thumb = 14;
    return Rect(b.x() + thumb, b.midY() - 1, std::max(0.0, b.width() - 2 * thumb), 2);
}

float Slider::valueAtPoint(Point p) const {
    Rect t = trackRect();
    if (t.width() <= 0) return current;
    double f = std::clamp((p.x - t.x()) / t.width(), 0.0, 1.0);
    return float(minimum + f * (maximum - minimum));
}

bool Slider::beginTrackingWithTouch(const Touch& touch) {
    float before = current;
    setValue(valueAtPoint(touch.location));
    if (continuous && current != before) sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch) {
    float before = current;
    setValue(valueAtPoint(touch.location));
    if (continuous && current != before) sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

void Slider::endTrackingWithTouch(const Touch& touch) {
    float before = current;
    setValue(valueAtPoint(touch.location));
    if (!continuous || current != before) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect t = trackRect();
    double f = maximum > minimum ? (current - minimum) / (maximum - minimum) : 0;
    ctx.saveGState();
    ctx.setFillColor(minTint.value_or(tintColor().value_or(Color::blueColor())));
    ctx.fillRect(Rect(t.x(), t.y(), t.width() * f, t.height()));
    ctx.setFillColor(maxTint.value_or(Color(0.72, 0.72, 0.72)));
    ctx.fillRect(Rect(t.x() + t.width() * f, t.y(), t.width() * (1 - f), t.height()));
    double cx = t.x() + t.width() * f;
    if (auto img = thumbImageForState(state()); img && !img->isPlaceholder()) {
        Size s = img->size();
        ctx.drawImage(*img, Rect(cx - s.width / 2, t.midY() - s.height / 2, s.width, s.height));
    } else {
        ctx.setFillColor(thumbTint.value_or(Color::whiteColor()));
        ctx.fillEllipseInRect(Rect(cx - 13, t.midY() - 13, 26, 26));
        ctx.setStrokeColor(Color(0.8, 0.8, 0.8));
        ctx.setLineWidth(0.5);
        ctx.strokeEllipseInRect(Rect(cx - 13, t.midY() - 13, 26, 26));
    }
    ctx.restoreGState();
}

}  // namespace kit
