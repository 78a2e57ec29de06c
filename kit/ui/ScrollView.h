#pragma once
#include <memory>

#include "kit/ui/View.h"

namespace kit {

class ScrollView;

class ScrollViewDelegate : public virtual Object {
public:
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

// A view whose bounds origin is the content offset: subviews are laid out in content
// coordinates and the visible part is the bounds. User scrolling (driver, presenter) makes the
// delegate calls of a drag, and of a deceleration when flung.
class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = {});

    ScrollViewDelegate* delegate() const { return scrollDelegate.get(); }
    void setDelegate(ScrollViewDelegate* d) { scrollDelegate = WeakRef<ScrollViewDelegate>(d); }

    Size contentSize() const { return content; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point p, bool animated = false);
    EdgeInsets contentInset() const { return inset; }
    void setContentInset(EdgeInsets e);
    EdgeInsets scrollIndicatorInsets() const { return indicatorInset; }
    void setScrollIndicatorInsets(EdgeInsets e) { indicatorInset = e; }
    bool isScrollEnabled() const { return scrollEnabled; }
    void setScrollEnabled(bool e) { scrollEnabled = e; }
    bool isPagingEnabled() const { return paging; }
    void setPagingEnabled(bool p) { paging = p; }
    bool bounces() const { return bouncesFlag; }
    void setBounces(bool b) { bouncesFlag = b; }
    bool alwaysBounceVertical() const { return bounceV; }
    void setAlwaysBounceVertical(bool b) { bounceV = b; }
    bool showsVerticalScrollIndicator() const { return showsV; }
    void setShowsVerticalScrollIndicator(bool s) { showsV = s; }
    bool showsHorizontalScrollIndicator() const { return showsH; }
    void setShowsHorizontalScrollIndicator(bool s) { showsH = s; }
    bool scrollsToTop() const { return toTop; }
    void setScrollsToTop(bool s) { toTop = s; }
    static constexpr double DecelerationRateNormal = 0.998;
    static constexpr double DecelerationRateFast = 0.99;
    double decelerationRate() const { return deceleration; }
    void setDecelerationRate(double r) { deceleration = r; }
    bool isDragging() const { return dragging; }
    bool isDecelerating() const { return decelerating; }
    bool isTracking() const { return dragging; }

    double zoomScale() const { return zoom; }
    void setZoomScale(double s, bool animated = false);
    double minimumZoomScale() const { return minZoom; }
    void setMinimumZoomScale(double s) { minZoom = s; }
    double maximumZoomScale() const { return maxZoom; }
    void setMaximumZoomScale(double s) { maxZoom = s; }

    void scrollRectToVisible(const Rect& r, bool animated);
    // The offsets the user can scroll between (content inset included).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    // A user's drag by (dx, dy) content points (positive dy shows what is further down), kept
    // within the scrollable range; with decelerate the drag ends in a fling.
    void userScrollBy(double dx, double dy, bool decelerate = false);
    void userScrollToTop();

    void setBounds(const Rect& b) override;

protected:
    virtual void contentOffsetChanged() {}

private:
    WeakRef<ScrollViewDelegate> scrollDelegate;
    Size content;
    EdgeInsets inset, indicatorInset;
    bool scrollEnabled = true, paging = false, bouncesFlag = true, bounceV = false, showsV = true, showsH = true,
         toTop = true;
    double deceleration = DecelerationRateNormal;
    bool dragging = false, decelerating = false;
    double zoom = 1, minZoom = 1, maxZoom = 1;
};

}  // namespace kit
