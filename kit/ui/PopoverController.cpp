#include "kit/ui/PopoverController.h"

#include <algorithm>

#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

PopoverController::PopoverController(std::shared_ptr<ViewController> c) : content(std::move(c)) {}

PopoverController::~PopoverController() {
    if (overlay && overlay->isPresented()) {
        if (content) content->beginAppearanceTransition(false, false);
        overlay->dismissOverlay();
        if (content) content->endAppearanceTransition();
    }
}

void PopoverController::setContentViewController(std::shared_ptr<ViewController> vc, bool) {
    bool shown = isPopoverVisible();
    if (shown && content) {
        content->beginAppearanceTransition(false, false);
        if (content->isViewLoaded()) content->viewIfLoaded()->removeFromSuperview();
        content->endAppearanceTransition();
    }
    content = std::move(vc);
    if (shown && content) {
        auto v = content->view();
        v->setFrame(overlay->contentFrame());
        content->beginAppearanceTransition(true, false);
        overlay->addSubview(v);
        content->endAppearanceTransition();
    }
}

Size PopoverController::popoverContentSize() const {
    if (sizeSet) return size;
    return content ? content->contentSizeForViewInPopover() : Size{320, 480};
}

void PopoverController::setPopoverContentSize(Size s, bool) {
    size = s;
    sizeSet = true;
}

bool PopoverController::isPopoverVisible() const { return overlay && overlay->isPresented(); }

void PopoverController::present(const Rect& r, Window* w, unsigned arrows) {
    if (!w) w = Application::sharedApplication().keyWindow();
    if (!w || !content) return;
    if (isPopoverVisible()) dismissPopoverAnimated(false);
    anchorInWindow = r;
    Rect b = w->bounds();
    // The content may give its size when its view loads, as a picker sized by its rows does.
    auto v = content->view();
    Size s = popoverContentSize();
    s.width = std::min(s.width, b.width() - 20);
    // Below the anchor when there is room and the arrow may point up, else above it.
    bool below = (arrows & PopoverArrowDirectionUp) && r.maxY() + 10 + s.height <= b.height();
    bool above = !below && (arrows & PopoverArrowDirectionDown) && r.minY() - 10 - s.height >= 0;
    arrow = below ? PopoverArrowDirectionUp : above ? PopoverArrowDirectionDown : PopoverArrowDirectionUp;
    s.height = std::min(s.height, below || !above ? b.height() - r.maxY() - 20 : r.minY() - 20);
    s.height = std::max(s.height, 44.0);
    double x = std::clamp(r.midX() - s.width / 2, 10.0, std::max(10.0, b.width() - s.width - 10));
    double y = above ? r.minY() - 10 - s.height : std::min(r.maxY() + 10, b.height() - s.height);
    Rect box(x, y, s.width, s.height);
    auto view = std::make_shared<PopoverView>(this);
    view->setBackgroundColor(Color::clearColor());
    overlay = view;
    view->presentIn(w);
    view->setContentFrame(box);
    v->setFrame(box);
    content->beginAppearanceTransition(true, true);
    view->addSubview(v);
    content->endAppearanceTransition();
}

void PopoverController::presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(const Rect& rect, View* view,
                                                                                    unsigned arrows, bool) {
    present(view ? view->convertRectToView(rect, nullptr) : rect, view ? view->window() : nullptr, arrows);
}

void PopoverController::presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(BarButtonItem* item,
                                                                                       unsigned arrows, bool) {
    View* host = item ? item->hostView() : nullptr;
    present(item ? item->frameInWindow() : Rect(), host ? host->window() : nullptr, arrows);
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!isPopoverVisible()) return;
    auto keepOverlay = overlay;
    auto keepContent = content;
    if (content) content->beginAppearanceTransition(false, animated);
    if (content && content->isViewLoaded()) content->viewIfLoaded()->removeFromSuperview();
    overlay->dismissOverlay();
    if (content) content->endAppearanceTransition();
    overlay.reset();
}

void PopoverController::userTappedOutside() {
    auto* d = popoverDelegate.get();
    if (d && !d->popoverControllerShouldDismissPopover(*this)) return;
    auto token = lifeToken();
    dismissPopoverAnimated(true);
    if (token.expired()) return;
    if (auto* dd = popoverDelegate.get()) dd->popoverControllerDidDismissPopover(*this);
}

void PopoverView::tappedOutside() {
    if (auto* c = controller.get()) c->userTappedOutside();
}

}  // namespace kit
