#include "kit/ui/Responder.h"

namespace kit {

namespace {
WeakRef<Responder>& current() {
    static WeakRef<Responder> r;
    return r;
}
}  // namespace

Responder* Responder::firstResponder() { return current().get(); }

void Responder::setFirstResponder(Responder* r) { current() = WeakRef<Responder>(r); }

bool Responder::isFirstResponder() const { return current().get() == this; }

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (Responder* old = current().get(); old && !old->resignFirstResponder()) return false;
    setFirstResponder(this);
    return true;
}

bool Responder::resignFirstResponder() {
    if (!canResignFirstResponder()) return false;
    if (isFirstResponder()) setFirstResponder(nullptr);
    return true;
}

void Responder::remoteControlReceivedWithEvent(const Event& event) {
    if (Responder* n = nextResponder()) n->remoteControlReceivedWithEvent(event);
}
void Responder::motionBeganWithEvent(EventSubtype motion, const Event& event) {
    if (Responder* n = nextResponder()) n->motionBeganWithEvent(motion, event);
}
void Responder::motionEndedWithEvent(EventSubtype motion, const Event& event) {
    if (Responder* n = nextResponder()) n->motionEndedWithEvent(motion, event);
}
void Responder::motionCancelledWithEvent(EventSubtype motion, const Event& event) {
    if (Responder* n = nextResponder()) n->motionCancelledWithEvent(motion, event);
}

}  // namespace kit
