#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/ui/View.h"

namespace kit {

// Posted with the window as object when a window becomes the key window (the presenter follows it).
inline constexpr const char* WindowDidBecomeKeyNotification = "WindowDidBecomeKeyNotification";
// Posted with the window as object when a window is shown or hidden (the presenter shows the
// windows placed on external screens on their monitors).
inline constexpr const char* WindowDidBecomeVisibleNotification = "WindowDidBecomeVisibleNotification";
inline constexpr const char* WindowDidBecomeHiddenNotification = "WindowDidBecomeHiddenNotification";

class Screen;
class ViewController;
struct GestureEvent;

// The top of a view tree, placed on a screen. The root view controller's view fills it; views
// presented over it (modal screens) and overlays (alerts, action sheets, popovers, toasts) are
// its later subviews. The presenter follows it: redrawGeneration() moves on every change of
// anything shown in it, and the redraw handler is called once per burst of changes.
class Window : public View {
public:
    explicit Window(const Rect& frame);
    Window();  // the size of the main screen in the current interface orientation
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return root; }
    void setRootViewController(std::shared_ptr<ViewController> vc);
    // Shows the window and makes it the key window; a window placed on an external screen is
    // shown there without taking the key from the device's window, which keeps the input.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    std::shared_ptr<Screen> screen() const { return onScreen; }
    void setScreen(std::shared_ptr<Screen> s);
    void setHidden(bool h) override;
    Window* window() const override { return const_cast<Window*>(this); }
    Responder* nextResponder() const override;

    // Redraw following for the presenter.
    std::uint64_t redrawGeneration() const { return generation; }
    bool needsRedraw() const { return dirty; }
    void didRedraw() { dirty = false; }
    void markNeedsRedraw();
    void setRedrawHandler(std::function<void()> handler) { redrawHandler = std::move(handler); }
    // A video view of the window has a new frame. With a video redraw handler (the presenter
    // draws the video apart from the rest) only that handler hears of it; otherwise it is a
    // change like any other.
    void videoChanged();
    void setVideoRedrawHandler(std::function<void()> handler) { videoRedrawHandler = std::move(handler); }

    // Layout passes run on the main loop after changes; the driver and the presenter may force one.
    void scheduleLayout();
    void layoutPass();

    // Input, in window coordinates: the presenter and the driver feed it. A tap goes to the
    // control under the point, else to the gesture recognisers from the view under the point
    // upwards, else to the table cell under it. Returns whether anything took it. Taps in a row
    // are delivered tap by tap from firstTap on: the presenter, which hears of each click as it
    // comes, sends the second click of a double click as sendTap(p, 2, 1, 2).
    bool sendTap(Point p, int tapCount = 1, int touches = 1, int firstTap = 1);
    bool sendGesture(const GestureEvent& g);
    // Touches for controls that track them (sliders, the scrubbing slider): down, moves, up.
    bool sendTouchDown(Point p);
    bool sendTouchMoved(Point p);
    bool sendTouchUp(Point p);
    // A scroll (mouse wheel, drag of the content) of the scroll view under the point.
    bool sendScroll(Point p, double dx, double dy);

    // Places a view presented over the root (modal screens) above everything but the overlays.
    void addPresentedView(std::shared_ptr<View> view);
    // Overlays (alerts, sheets, popovers, toasts) go on top.
    void addOverlay(std::shared_ptr<View> view);
    // The topmost view of a class among the window's direct subviews (open alert, sheet...).
    template <class T>
    std::shared_ptr<T> topmostOverlay() const {
        for (auto it = subviews().rbegin(); it != subviews().rend(); ++it)
            if (auto t = std::dynamic_pointer_cast<T>(*it); t && !t->isHidden()) return t;
        return nullptr;
    }

    // Sizes the window to its screen in the current interface orientation (after a rotation).
    void fitToScreen();

private:
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Screen> onScreen;
    std::uint64_t generation = 0;
    bool dirty = true;
    bool redrawPosted = false;
    bool layoutPosted = false;
    std::function<void()> redrawHandler;
    std::function<void()> videoRedrawHandler;
    WeakRef<View> tracking;  // control that took the last touch down
};

}  // namespace kit
