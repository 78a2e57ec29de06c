#include "kit/ui/SegmentedControl.h"

#include <algorithm>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"

namespace kit {

SegmentedControl::SegmentedControl(std::vector<std::string> titles) : Control(Rect(0, 0, 0, 29)) {
    for (auto& t : titles) segments.push_back(Segment{t, nullptr, true, 0});
    sizeToFit();
}

void SegmentedControl::setSelectedSegmentIndex(int i) {
    if (i < SegmentedControlNoSegment || i >= numberOfSegments()) i = SegmentedControlNoSegment;
    if (i == selected) return;
    selected = i;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(std::string title, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    segments.insert(segments.begin() + index, Segment{std::move(title), nullptr, true, 0});
    if (selected >= index) ++selected;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(std::shared_ptr<Image> image, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    segments.insert(segments.begin() + index, Segment{{}, std::move(image), true, 0});
    if (selected >= index) ++selected;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments.erase(segments.begin() + index);
    if (selected == index)
        selected = SegmentedControlNoSegment;
    else if (selected > index)
        --selected;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    segments.clear();
    selected = SegmentedControlNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitleForSegmentAtIndex(std::string title, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments[index].title = std::move(title);
    segments[index].image = nullptr;
    setNeedsDisplay();
}
std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() ? segments[index].title : std::string();
}
void SegmentedControl::setImageForSegmentAtIndex(std::shared_ptr<Image> image, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments[index].image = std::move(image);
    segments[index].title.clear();
    setNeedsDisplay();
}
std::shared_ptr<Image> SegmentedControl::imageForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() ? segments[index].image : nullptr;
}
void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments[index].enabled = enabled;
    setNeedsDisplay();
}
bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() && segments[index].enabled;
}
void SegmentedControl::setWidthForSegmentAtIndex(double width, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments[index].width = width;
    setNeedsDisplay();
}

Rect SegmentedControl::frameForSegment(int index) const {
    Rect b = bounds();
    if (index < 0 || index >= numberOfSegments()) return {};
    double fixed = 0;
    int flexible = 0;
    for (auto& s : segments) {
        fixed += s.width;
        flexible += s.width <= 0;
    }
    double share = flexible ? std::max(0.0, (b.width() - fixed) / flexible) : 0;
    double x = b.x();
    for (int i = 0; i < index; ++i) x += segments[i].width > 0 ? segments[i].width : share;
    double w = segments[index].width > 0 ? segments[index].width : share;
    return Rect(x, b.y(), w, b.height());
}

int SegmentedControl::segmentAtPoint(Point p) const {
    for (int i = 0; i < numberOfSegments(); ++i)
        if (frameForSegment(i).contains(p)) return i;
    return SegmentedControlNoSegment;
}

void SegmentedControl::tapSegment(int index) {
    Rect r = frameForSegment(index);
    Point c{r.midX(), r.midY()};
    touchDown(c);
    touchUp(c);
}

void SegmentedControl::endTrackingWithTouch(const Touch& touch) {
    int i = segmentAtPoint(touch.location);
    if (i < 0 || !segments[i].enabled) return;
    if (!momentary && i == selected) return;
    selected = momentary ? SegmentedControlNoSegment : i;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
    if (momentary) selected = SegmentedControlNoSegment;
}

Size SegmentedControl::sizeThatFits(Size) const {
    double w = 0;
    Font f = Font::systemFontOfSize(13);
    for (auto& s : segments)
        w += s.width > 0 ? s.width : std::max(44.0, f.sizeOfText(s.title).width + 20);
    return {w, 29};
}

void SegmentedControl::drawRect(const Rect&, GraphicsContext& ctx) {
    Color tint = tintColor().value_or(Color::blueColor());
    ctx.saveGState();
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    ctx.strokeRect(bounds().insetBy(0.5, 0.5));
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = frameForSegment(i);
        if (i == selected) {
            ctx.setFillColor(tint);
            ctx.fillRect(r);
        }
        ctx.setFillColor(i == selected ? Color::whiteColor() : tint);
        if (auto img = segments[i].image; img && !img->isPlaceholder())
            ctx.drawImage(*img, rectForContentMode(ViewContentMode::Center, img->size(), r));
        else
            ctx.drawTextInRect(segments[i].title, Rect(r.x(), r.midY() - 8, r.width(), 17), Font::systemFontOfSize(13),
                               TextAlignment::Center);
    }
    ctx.restoreGState();
}

}  // namespace kit
