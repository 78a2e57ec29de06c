#pragma once
#include <memory>
#include <vector>

#include "kit/ui/Action.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Object.h"

namespace kit {

class View;
class GestureRecognizer;
struct Touch;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureRecognizerState GestureRecognizerStateRecognized = GestureRecognizerState::Ended;

enum SwipeGestureRecognizerDirection : unsigned {
    SwipeGestureRecognizerDirectionRight = 1u << 0,
    SwipeGestureRecognizerDirectionLeft = 1u << 1,
    SwipeGestureRecognizerDirectionUp = 1u << 2,
    SwipeGestureRecognizerDirectionDown = 1u << 3,
};

// A finished gesture as the presenter or the driver reports it, in window coordinates.
struct GestureEvent {
    enum class Kind { Tap, Swipe, Pan, Pinch, LongPress };
    Kind kind = Kind::Tap;
    Point location;
    int touches = 1;
    int taps = 1;                          // Tap: taps in a row
    unsigned direction = 0;                // Swipe: one SwipeGestureRecognizerDirection
    Point translation;                     // Pan: total movement
    int steps = 3;                         // Pan, Pinch: how many changes are reported
    double scale = 1;                      // Pinch: final scale
    double duration = 1;                   // LongPress: seconds held

    static GestureEvent tap(Point p, int taps = 1, int touches = 1);
    static GestureEvent swipe(Point p, unsigned direction, int touches = 1);
    static GestureEvent pan(Point p, Point translation, int touches = 1, int steps = 3);
    static GestureEvent pinch(Point p, double scale, int steps = 3);
    static GestureEvent longPress(Point p, double duration = 1, int touches = 1);
};

class GestureRecognizerDelegate : public virtual Object {
public:
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                                      GestureRecognizer&) {
        return false;
    }
};

// Recognises one kind of gesture on its view and sends its action(s) at each state change that
// matters (recognised for discrete gestures; began, changed and ended for continuous ones).
class GestureRecognizer : public virtual Object {
public:
    GestureRecognizer() = default;
    template <class T, class M>
    GestureRecognizer(T* target, M method) {
        addTarget(target, method);
    }

    template <class T, class M>
    void addTarget(T* target, M method) {
        actions.push_back(Action(target, method));
    }
    void addAction(Action a) { actions.push_back(std::move(a)); }
    void removeTarget(const Object* target);

    GestureRecognizerState state() const { return currentState; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool e) { enabled = e; }
    View* view() const { return attached.get(); }
    GestureRecognizerDelegate* delegate() const { return gestureDelegate.get(); }
    void setDelegate(GestureRecognizerDelegate* d) { gestureDelegate = WeakRef<GestureRecognizerDelegate>(d); }
    bool cancelsTouchesInView() const { return cancelsTouches; }
    void setCancelsTouchesInView(bool c) { cancelsTouches = c; }
    void requireGestureRecognizerToFail(GestureRecognizer* other);
    const std::vector<WeakRef<GestureRecognizer>>& failureRequirements() const { return mustFail; }

    Point locationInView(const View* v) const;
    int numberOfTouches() const { return touchCount; }

    // Whether this recogniser would recognise the event (ignoring delegates and other recognisers).
    virtual bool accepts(const GestureEvent& e) const = 0;
    // Runs the gesture: states and actions.
    virtual void deliver(const GestureEvent& e);

    void attachToView(View* v);

protected:
    void setState(GestureRecognizerState s);
    void sendActions();
    void prepare(const GestureEvent& e);

    Point windowLocation;
    int touchCount = 0;

private:
    std::vector<Action> actions;
    GestureRecognizerState currentState = GestureRecognizerState::Possible;
    bool enabled = true;
    bool cancelsTouches = true;
    WeakRef<View> attached;
    WeakRef<GestureRecognizerDelegate> gestureDelegate;
    std::vector<WeakRef<GestureRecognizer>> mustFail;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return taps; }
    void setNumberOfTapsRequired(int n) { taps = n; }
    int numberOfTouchesRequired() const { return touches; }
    void setNumberOfTouchesRequired(int n) { touches = n; }
    bool accepts(const GestureEvent& e) const override;

private:
    int taps = 1, touches = 1;
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    unsigned direction() const { return dir; }
    void setDirection(unsigned d) { dir = d; }
    int numberOfTouchesRequired() const { return touches; }
    void setNumberOfTouchesRequired(int n) { touches = n; }
    bool accepts(const GestureEvent& e) const override;

private:
    unsigned dir = SwipeGestureRecognizerDirectionRight;
    int touches = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int minimumNumberOfTouches() const { return minTouches; }
    void setMinimumNumberOfTouches(int n) { minTouches = n; }
    int maximumNumberOfTouches() const { return maxTouches; }
    void setMaximumNumberOfTouches(int n) { maxTouches = n; }
    Point translationInView(const View* v) const;
    void setTranslationInView(Point t, const View* v);
    Point velocityInView(const View* v) const;
    bool accepts(const GestureEvent& e) const override;
    void deliver(const GestureEvent& e) override;

private:
    int minTouches = 1, maxTouches = 1000;
    Point translation, velocity;
};

class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return pinchScale; }
    void setScale(double s) { pinchScale = s; }
    double velocity() const { return pinchVelocity; }
    bool accepts(const GestureEvent& e) const override;
    void deliver(const GestureEvent& e) override;

private:
    double pinchScale = 1, pinchVelocity = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return minDuration; }
    void setMinimumPressDuration(double d) { minDuration = d; }
    int numberOfTouchesRequired() const { return touches; }
    void setNumberOfTouchesRequired(int n) { touches = n; }
    bool accepts(const GestureEvent& e) const override;
    void deliver(const GestureEvent& e) override;

private:
    double minDuration = 0.5;
    int touches = 1;
};

}  // namespace kit
