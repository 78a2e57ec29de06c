#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Responder.h"

namespace kit {

class Window;
class ViewController;
class GestureRecognizer;
class GraphicsContext;
class Image;

enum class ViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

enum ViewAutoresizing : unsigned {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1 << 0,
    ViewAutoresizingFlexibleWidth = 1 << 1,
    ViewAutoresizingFlexibleRightMargin = 1 << 2,
    ViewAutoresizingFlexibleTopMargin = 1 << 3,
    ViewAutoresizingFlexibleHeight = 1 << 4,
    ViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ViewAnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

enum ViewAnimationOptions : unsigned {
    ViewAnimationOptionLayoutSubviews = 1 << 0,
    ViewAnimationOptionAllowUserInteraction = 1 << 1,
    ViewAnimationOptionBeginFromCurrentState = 1 << 2,
    ViewAnimationOptionRepeat = 1 << 3,
    ViewAnimationOptionAutoreverse = 1 << 4,
    ViewAnimationOptionCurveEaseInOut = 0 << 16,
    ViewAnimationOptionCurveEaseIn = 1 << 16,
    ViewAnimationOptionCurveEaseOut = 2 << 16,
    ViewAnimationOptionCurveLinear = 3 << 16,
    ViewAnimationOptionTransitionFlipFromLeft = 2 << 20,
    ViewAnimationOptionTransitionFlipFromRight = 3 << 20,
    ViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};

// The receiver of the begin/commit animation calls (animationWillStart:context: and
// animationDidStop:finished:context:).
class AnimationDelegate : public virtual Object {
public:
    virtual void animationWillStartContext(const std::string& animationID, void* context);
    virtual void animationDidStopFinishedContext(const std::string& animationID, bool finished, void* context);
};

// A rectangle on screen in the model: geometry, appearance and the view tree. Views are held by
// std::shared_ptr; a superview owns its subviews, a subview knows its superview weakly. Every
// change marks the window as needing a redraw. Main thread only.
class View : public Responder {
public:
    explicit View(const Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The frame is derived from centre, bounds size and transform.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return boundsRect; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return centerPoint; }
    void setCenter(Point c);
    AffineTransform transform() const { return xform; }
    void setTransform(const AffineTransform& t);

    // Appearance.
    double alpha() const { return alphaValue; }
    void setAlpha(double a);
    bool isHidden() const { return hidden; }
    virtual void setHidden(bool h);
    const std::optional<Color>& backgroundColor() const { return background; }
    virtual void setBackgroundColor(std::optional<Color> c);
    bool isOpaque() const { return opaque; }
    void setOpaque(bool o);
    bool clipsToBounds() const { return clips; }
    void setClipsToBounds(bool c);
    ViewContentMode contentMode() const { return mode; }
    void setContentMode(ViewContentMode m);
    std::optional<Color> tintColor() const;
    void setTintColor(std::optional<Color> c);
    // The layer's corner radius and border.
    double cornerRadius() const { return radius; }
    void setCornerRadius(double r);
    double borderWidth() const { return border; }
    void setBorderWidth(double w);
    std::optional<Color> borderColor() const { return borderCol; }
    void setBorderColor(std::optional<Color> c);

    int tag() const { return tagValue; }
    void setTag(int t) { tagValue = t; }
    bool isUserInteractionEnabled() const { return interaction; }
    void setUserInteractionEnabled(bool e) { interaction = e; }
    bool isMultipleTouchEnabled() const { return multiTouch; }
    void setMultipleTouchEnabled(bool e) { multiTouch = e; }
    unsigned autoresizingMask() const { return autoresizing; }
    void setAutoresizingMask(unsigned m) { autoresizing = m; }
    bool autoresizesSubviews() const { return autoresizesSubs; }
    void setAutoresizesSubviews(bool a) { autoresizesSubs = a; }
    const std::string& accessibilityLabel() const { return axLabel; }
    void setAccessibilityLabel(std::string l) { axLabel = std::move(l); }

    // The view tree.
    View* superview() const { return parent; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return children; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index);
    void insertSubviewAboveSubview(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOfView(const View* view) const;
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    virtual Window* window() const;
    // The controller whose root view this is, if any.
    ViewController* viewController() const { return controller.get(); }
    void setViewController(ViewController* vc);
    std::shared_ptr<View> sharedView() { return shared(this); }

    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Layout: setNeedsLayout asks for layoutSubviews on the next layout pass of the run loop.
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Drawing: views that draw themselves override drawRect; the presenter and renderToImage
    // call it with a context set up in the view's coordinates.
    void setNeedsDisplay();
    // Moves on with every change of the view (what changed() reports): the presenter draws a
    // view's own content again only when it moved.
    std::uint64_t drawGeneration() const { return changes; }
    virtual void drawRect(const Rect& rect, GraphicsContext& context);
    virtual bool drawsContent() const { return false; }
    // A picture of the view and its subviews (backgrounds, borders, images, texts, drawRect).
    std::shared_ptr<Image> renderToImage(double scale = 1);

    // Coordinates.
    Point convertPointToView(Point p, const View* to) const;    // to == nullptr: the window
    Point convertPointFromView(Point p, const View* from) const;
    Rect convertRectToView(const Rect& r, const View* to) const;
    Rect convertRectFromView(const Rect& r, const View* from) const;
    virtual bool pointInside(Point p) const;
    // The deepest visible, interactive view at the point (in this view's coordinates).
    virtual View* hitTest(Point p);

    // A tap that no control and no gesture recogniser took, offered from the view under the
    // finger up to the window until one answers true (table cells, overlays).
    virtual bool tapReceived(Point local);

    // Gesture recognisers attached to this view.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures; }

    // Ends editing in this view tree: the first responder inside it resigns (always when force).
    bool endEditing(bool force);

    // Visible on screen: in a window, and neither it nor an ancestor hidden or transparent.
    bool isVisibleOnScreen() const;

    // Animations: in the model every change takes effect at once; completions and did-stop calls
    // arrive on the main loop right after, as on the phone they arrive when the animation ends.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool)> completion = {});
    static void animateWithDurationDelayOptions(double duration, double delay, unsigned options,
                                                const std::function<void()>& animations,
                                                std::function<void(bool)> completion = {});
    static void beginAnimations(std::string animationID, void* context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(ViewAnimationCurve curve);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    static void setAnimationDelegate(AnimationDelegate* delegate);
    static void commitAnimations();
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static void performWithoutAnimation(const std::function<void()>& changes);
    // How many animation blocks and begin/commit pairs ran (tests).
    static int animationCount();

    // The class name for dumps and the driver ("kit::Label", "QuorivistaSectionHeaderView").
    virtual std::string className() const;
    Responder* nextResponder() const override;

protected:
    // Every change of what is shown ends here: marks the window as needing a redraw.
    void changed() const;
    virtual void boundsSizeChanged(Size oldSize);
    void resizeSubviewsWithOldSize(Size oldSize);

private:
    void attachChild(std::shared_ptr<View> view, std::size_t index);
    void notifyWindowChange();

    Point centerPoint;
    Rect boundsRect;
    AffineTransform xform;
    double alphaValue = 1;
    bool hidden = false;
    std::optional<Color> background;
    bool opaque = true;
    bool clips = false;
    ViewContentMode mode = ViewContentMode::ScaleToFill;
    std::optional<Color> tint;
    double radius = 0, border = 0;
    std::optional<Color> borderCol;
    int tagValue = 0;
    bool interaction = true;
    bool multiTouch = false;
    unsigned autoresizing = ViewAutoresizingNone;
    bool autoresizesSubs = true;
    bool needsLayout = false;
    std::string axLabel;

    View* parent = nullptr;
    std::vector<std::shared_ptr<View>> children;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures;
    WeakRef<ViewController> controller;
    mutable std::uint64_t changes = 0;
};

}  // namespace kit
