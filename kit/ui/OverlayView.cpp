#include "kit/ui/OverlayView.h"

#include "kit/ui/Application.h"
#include "kit/ui/Window.h"

namespace kit {

void OverlayView::setContentFrame(const Rect& r) {
    box = r;
    setNeedsDisplay();
}

void OverlayView::presentIn(Window* w) {
    if (!w) w = Application::sharedApplication().keyWindow();
    if (!w) return;
    setFrame(w->bounds());
    setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    w->addOverlay(sharedView());
    layoutContent();
}

void OverlayView::dismissOverlay() { removeFromSuperview(); }

View* OverlayView::hitTest(Point p) {
    View* hit = View::hitTest(p);
    if (hit == this && !modal && !box.contains(p)) return nullptr;
    return hit;
}

bool OverlayView::tapReceived(Point local) {
    if (!box.contains(local)) {
        auto keep = sharedView();
        tappedOutside();
    }
    return true;
}

void OverlayView::layoutSubviews() { layoutContent(); }

}  // namespace kit
