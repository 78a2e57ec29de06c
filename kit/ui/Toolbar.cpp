#include "kit/ui/Toolbar.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"

namespace kit {

namespace detail {

Font barItemFont(const BarButtonItem& item) {
    // The symbols some system items show read better larger than words.
    if (item.title().empty() && item.systemItem() && item.shownText() != BarButtonItem::nameOf(*item.systemItem()))
        return Font::systemFontOfSize(24);
    bool bold = item.style() == BarButtonItemStyle::Done || item.systemItem() == BarButtonSystemItem::Done;
    return bold ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17);
}

double naturalItemWidth(const BarButtonItem& item) {
    if (item.width() > 0) return item.width();
    if (auto v = item.customView()) return v->frame().width();
    if (item.isSpace()) return 0;
    if (item.showsImage()) return item.image()->size().width + 16;
    std::string text = item.shownText();
    if (text.empty()) return 44;
    // The text with room on both sides; a symbol keeps a tappable width.
    return std::max(44.0, std::ceil(barItemFont(item).sizeOfText(text).width) + 20);
}

// Below this a text item is not shortened further; the bar runs out of room instead.
constexpr double kShortestTextItem = 44;

bool shrinks(const BarButtonItem& item) {
    return item.width() <= 0 && !item.customView() && !item.isSpace() && !item.showsImage();
}

std::vector<Rect> layoutBarItems(const std::vector<std::shared_ptr<BarButtonItem>>& items, const Rect& area) {
    const double margin = 8, gap = 8;
    std::vector<double> widths;
    double used = 0;
    int flexible = 0;
    for (auto& item : items) {
        bool flex = item && item->systemItem() == BarButtonSystemItem::FlexibleSpace;
        double w = item && !flex ? naturalItemWidth(*item) : 0;
        widths.push_back(w);
        used += w;
        flexible += flex;
    }
    // A gap only between two items side by side: a flexible space is room enough on its own.
    auto isFlex = [&](std::size_t i) { return items[i] && items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace; };
    auto gapBefore = [&](std::size_t i) { return i > 0 && !isFlex(i) && !isFlex(i - 1) ? gap : 0.0; };
    double gaps = 0;
    for (std::size_t i = 0; i < items.size(); ++i) gaps += gapBefore(i);
    double available = area.width() - 2 * margin - gaps;
    // Too wide for the bar: the text items give up room in proportion to what they can give,
    // and draw their texts shortened with an ellipsis.
    if (used > available) {
        double slack = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] && shrinks(*items[i])) slack += std::max(0.0, widths[i] - kShortestTextItem);
        double cut = std::min(slack, used - available);
        for (std::size_t i = 0; slack > 0 && i < items.size(); ++i)
            if (items[i] && shrinks(*items[i])) {
                double d = std::max(0.0, widths[i] - kShortestTextItem) * cut / slack;
                widths[i] -= d;
                used -= d;
            }
    }
    double share = flexible ? std::max(0.0, (available - used) / flexible) : 0;
    std::vector<Rect> out;
    double x = area.x() + margin;
    for (std::size_t i = 0; i < items.size(); ++i) {
        x += gapBefore(i);
        double w = isFlex(i) ? share : widths[i];
        out.push_back(Rect(x, area.y(), w, area.height()));
        x += w;
    }
    return out;
}

}  // namespace detail

Toolbar::Toolbar(const Rect& frame) : View(frame) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    for (auto& old : itemList)
        if (old) {
            if (auto v = old->customView(); v && v->superview() == this) v->removeFromSuperview();
            if (old->hostView() == this) old->setHostView(nullptr);
        }
    itemList = std::move(items);
    for (auto& item : itemList)
        if (item) item->setHostView(this);
    layoutSubviews();
    setNeedsLayout();
    setNeedsDisplay();
}

void Toolbar::setBarStyle(BarStyle s) {
    style = s;
    setNeedsDisplay();
}
void Toolbar::setTranslucent(bool t) {
    translucent = t;
    setNeedsDisplay();
}
void Toolbar::setBarTintColor(std::optional<Color> c) {
    barTint = std::move(c);
    setNeedsDisplay();
}

void Toolbar::layoutSubviews() {
    itemFrames = detail::layoutBarItems(itemList, bounds());
    for (std::size_t i = 0; i < itemList.size(); ++i) {
        auto& item = itemList[i];
        if (!item) continue;
        if (auto v = item->customView()) {
            Rect slot = itemFrames[i];
            Rect f = v->frame();
            v->setFrame(Rect(slot.x(), slot.midY() - f.height() / 2, f.width(), f.height()));
            if (v->superview() != this) addSubview(v);
        }
    }
}

Size Toolbar::sizeThatFits(Size size) const { return {size.width > 0 ? size.width : bounds().width(), 44}; }

Rect Toolbar::frameForItem(std::size_t index) const {
    auto frames = detail::layoutBarItems(itemList, bounds());
    return index < frames.size() ? frames[index] : Rect();
}

std::shared_ptr<BarButtonItem> Toolbar::itemAtPoint(Point p) const {
    auto frames = detail::layoutBarItems(itemList, bounds());
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (itemList[i] && !itemList[i]->isSpace() && frames[i].contains(p)) return itemList[i];
    return nullptr;
}

bool Toolbar::tapReceived(Point local) {
    if (auto item = itemAtPoint(local)) {
        item->performTap();
        return true;
    }
    return false;
}

}  // namespace kit
