#pragma once
#include <utility>
#include <vector>

#include "kit/ui/Action.h"
#include "kit/ui/View.h"

namespace kit {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x00000FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

enum class ControlContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ControlContentVerticalAlignment { Center, Top, Bottom, Fill };

// A finger on a control, in the control's coordinates.
struct Touch {
    Point location;
    Point previousLocation;
    Point startLocation;
    int tapCount = 1;
};

// A view that sends actions to targets for control events (buttons, sliders, switches, text
// fields...). Targets are held weakly. Touches arrive through touchDown/touchMoved/touchUp from
// the window (presenter or driver).
class Control : public View {
public:
    explicit Control(const Rect& frame = {}) : View(frame) {}

    bool isEnabled() const { return enabled; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted; }
    virtual void setHighlighted(bool h);
    unsigned state() const;
    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment a);
    ControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment a);

    template <class T, class M>
    void addTarget(T* target, M method, unsigned events) {
        addAction(Action(target, method), events);
    }
    void addAction(Action action, unsigned events);
    void removeTarget(const Object* target, unsigned events = ControlEventAllEvents);
    std::vector<const Object*> allTargets() const;
    unsigned allControlEvents() const;
    void sendActionsForControlEvents(unsigned events);

    virtual bool beginTrackingWithTouch(const Touch& touch);
    virtual bool continueTrackingWithTouch(const Touch& touch);
    virtual void endTrackingWithTouch(const Touch& touch);
    virtual void cancelTrackingWithEvent();
    bool isTracking() const { return tracking; }
    bool isTouchInside() const { return touchInside; }

    void touchDown(Point local, int tapCount = 1);
    void touchMoved(Point local);
    void touchUp(Point local);
    void touchCancelled();
    // A whole tap in the middle of the control.
    void tap();

private:
    bool enabled = true, selected = false, highlighted = false;
    ControlContentHorizontalAlignment hAlign = ControlContentHorizontalAlignment::Center;
    ControlContentVerticalAlignment vAlign = ControlContentVerticalAlignment::Center;
    std::vector<std::pair<unsigned, Action>> actions;
    bool tracking = false, touchInside = false, keepTracking = false;
    Touch current;
};

}  // namespace kit
