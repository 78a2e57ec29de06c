#pragma once
#include "kit/ui/View.h"

namespace kit {

class Window;

// A view shown over everything in a window (alerts, action sheets, popovers, toasts, the "Open
// in" menu). It covers the window; its content box holds what it shows. A tap outside the box
// goes to tappedOutside (a popover closes, an action sheet cancels, an alert ignores it).
class OverlayView : public View {
public:
    OverlayView() = default;

    Rect contentFrame() const { return box; }
    void setContentFrame(const Rect& r);
    // Whether it blocks taps outside its box (the dimmed modal overlays) or lets them through
    // to the screen below (toasts).
    bool isModal() const { return modal; }
    void setModal(bool m) { modal = m; }

    // Shows it over the key window's content (or the given window) and covers it.
    void presentIn(Window* window);
    void dismissOverlay();
    bool isPresented() const { return window() != nullptr; }

    View* hitTest(Point p) override;
    bool tapReceived(Point local) override;
    virtual void tappedOutside() {}
    void layoutSubviews() override;
    // Lays out the content box for the window's bounds.
    virtual void layoutContent() {}

private:
    Rect box;
    bool modal = true;
};

}  // namespace kit
