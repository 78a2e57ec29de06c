#pragma once
#include <memory>
#include <vector>

#include "kit/ui/OverlayView.h"

namespace kit {

class BarButtonItem;
class PopoverController;
class ViewController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1u << 0,
    PopoverArrowDirectionDown = 1u << 1,
    PopoverArrowDirectionLeft = 1u << 2,
    PopoverArrowDirectionRight = 1u << 3,
    PopoverArrowDirectionAny = 0xFu,
    PopoverArrowDirectionUnknown = ~0u,
};

class PopoverControllerDelegate : public virtual Object {
public:
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// A screen shown in a box pointing at a rectangle or a bar button item, on tablets and phones
// alike. A tap outside asks the delegate, closes it and tells the delegate; closing it in code
// tells nobody, as on the phone. The content screen gets its appearance calls.
class PopoverController : public virtual Object {
public:
    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController() override;

    std::shared_ptr<ViewController> contentViewController() const { return content; }
    void setContentViewController(std::shared_ptr<ViewController> vc, bool animated = false);
    Size popoverContentSize() const;
    void setPopoverContentSize(Size s, bool animated = false);
    PopoverControllerDelegate* delegate() const { return popoverDelegate.get(); }
    void setDelegate(PopoverControllerDelegate* d) { popoverDelegate = WeakRef<PopoverControllerDelegate>(d); }
    bool isPopoverVisible() const;
    unsigned popoverArrowDirection() const { return arrow; }
    // The place it points at, in window coordinates.
    Rect anchorRect() const { return anchorInWindow; }

    void presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(const Rect& rect, View* view, unsigned arrows,
                                                                      bool animated);
    void presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(BarButtonItem* item, unsigned arrows,
                                                                         bool animated);
    void dismissPopoverAnimated(bool animated);

    // A person's tap outside the box.
    void userTappedOutside();

private:
    void present(const Rect& windowRect, Window* w, unsigned arrows);
    std::shared_ptr<ViewController> content;
    std::shared_ptr<OverlayView> overlay;
    WeakRef<PopoverControllerDelegate> popoverDelegate;
    Size size;
    bool sizeSet = false;
    unsigned arrow = PopoverArrowDirectionUnknown;
    Rect anchorInWindow;
};

// The overlay that shows a popover's content (found by the driver and the dump).
class PopoverView : public OverlayView {
public:
    explicit PopoverView(PopoverController* owner) : controller(owner) {}
    PopoverController* popoverController() const { return controller.get(); }
    void tappedOutside() override;

private:
    WeakRef<PopoverController> controller;
};

}  // namespace kit
