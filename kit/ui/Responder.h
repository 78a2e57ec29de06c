#pragma once
#include "kit/ui/Object.h"

namespace kit {

enum class EventType { Touches, Motion, RemoteControl };
enum class EventSubtype {
    None = 0,
    MotionShake = 1,
    RemoteControlPlay = 100,
    RemoteControlPause = 101,
    RemoteControlStop = 102,
    RemoteControlTogglePlayPause = 103,
    RemoteControlNextTrack = 104,
    RemoteControlPreviousTrack = 105,
    RemoteControlBeginSeekingBackward = 106,
    RemoteControlEndSeekingBackward = 107,
    RemoteControlBeginSeekingForward = 108,
    RemoteControlEndSeekingForward = 109,
};

struct Event {
    EventType type = EventType::Touches;
    EventSubtype subtype = EventSubtype::None;
    double timestamp = 0;
};

// Something that can take the keyboard focus and receive remote-control and motion events.
// There is one first responder in the app; events that it does not handle go up the chain
// (view, its controller, the superview, ..., the window).
class Responder : public virtual Object {
public:
    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static Responder* firstResponder();

    virtual void remoteControlReceivedWithEvent(const Event& event);
    virtual void motionBeganWithEvent(EventSubtype motion, const Event& event);
    virtual void motionEndedWithEvent(EventSubtype motion, const Event& event);
    virtual void motionCancelledWithEvent(EventSubtype motion, const Event& event);

protected:
    // Makes this the first responder without asking anybody (subclasses that ask delegates).
    static void setFirstResponder(Responder* r);
};

}  // namespace kit
