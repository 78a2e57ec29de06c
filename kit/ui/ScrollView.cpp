#include "kit/ui/ScrollView.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"

namespace kit {

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

void ScrollView::setContentSize(Size s) {
    if (s == content) return;
    content = s;
    setNeedsDisplay();
}

void ScrollView::setContentInset(EdgeInsets e) {
    inset = e;
    setNeedsDisplay();
}

void ScrollView::setBounds(const Rect& b) {
    Point old = bounds().origin;
    View::setBounds(b);
    if (b.origin != old) {
        contentOffsetChanged();
        auto keep = sharedView();
        if (auto* d = scrollDelegate.get()) d->scrollViewDidScroll(*this);
    }
}

void ScrollView::setContentOffset(Point p, bool animated) {
    setBounds(Rect(p, bounds().size));
    if (animated) {
        dispatchMain([token = lifeToken(), this] {
            if (token.expired()) return;
            if (auto* d = scrollDelegate.get()) d->scrollViewDidEndScrollingAnimation(*this);
        });
    }
}

void ScrollView::setZoomScale(double s, bool) {
    s = std::clamp(s, minZoom, std::max(minZoom, maxZoom));
    if (s == zoom) return;
    zoom = s;
    if (auto* d = scrollDelegate.get()) {
        if (auto v = d->viewForZoomingInScrollView(*this)) v->setTransform(AffineTransform::makeScale(s, s));
        d->scrollViewDidZoom(*this);
    }
}

Point ScrollView::minimumContentOffset() const { return {-inset.left, -inset.top}; }

Point ScrollView::maximumContentOffset() const {
    Rect b = bounds();
    Point min = minimumContentOffset();
    return {std::max(min.x, content.width + inset.right - b.width()),
            std::max(min.y, content.height + inset.bottom - b.height())};
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
    if (r.minY() < o.y) o.y = r.minY();
    if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
    if (r.minX() < o.x) o.x = r.minX();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    o.x = std::clamp(o.x, lo.x, hi.x);
    o.y = std::clamp(o.y, lo.y, hi.y);
    if (o != b.origin) setContentOffset(o, animated);
}

void ScrollView::userScrollBy(double dx, double dy, bool decelerate) {
    if (!scrollEnabled) return;
    auto keep = sharedView();
    dragging = true;
    if (auto* d = scrollDelegate.get()) d->scrollViewWillBeginDragging(*this);
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point start = contentOffset();
    Point target{std::clamp(start.x + dx, lo.x, hi.x), std::clamp(start.y + dy, lo.y, hi.y)};
    if (decelerate) {
        // The finger covers two thirds; the rest is the fling.
        Point mid{start.x + (target.x - start.x) * 2 / 3, start.y + (target.y - start.y) * 2 / 3};
        setContentOffset(mid);
    } else {
        setContentOffset(target);
    }
    dragging = false;
    if (auto* d = scrollDelegate.get()) d->scrollViewDidEndDraggingWillDecelerate(*this, decelerate);
    if (decelerate) {
        decelerating = true;
        if (auto* d = scrollDelegate.get()) d->scrollViewWillBeginDecelerating(*this);
        setContentOffset(target);
        decelerating = false;
        if (auto* d = scrollDelegate.get()) d->scrollViewDidEndDecelerating(*this);
    }
}

void ScrollView::userScrollToTop() {
    auto* d = scrollDelegate.get();
    if (!toTop || (d && !d->scrollViewShouldScrollToTop(*this))) return;
    setContentOffset({contentOffset().x, minimumContentOffset().y});
    if (auto* dd = scrollDelegate.get()) dd->scrollViewDidScrollToTop(*this);
}

}  // namespace kit
