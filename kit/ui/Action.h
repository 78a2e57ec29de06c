#pragma once
#include <functional>

#include "kit/ui/Object.h"

namespace kit {

// A target and an action (the toolkit's target/selector pair), as controls, bar button items and
// gesture recognisers keep them. The target is held weakly: once it is destroyed the action is
// skipped. Member functions may take no argument or the sender (any kit class; the sender is
// handed over when it is of that class, else null).
class Action {
public:
    Action() = default;

    template <class T>
    Action(T* target, void (T::*method)()) : guard(target) {
        fn = [target, method](Object*) { (target->*method)(); };
    }
    template <class T, class S>
    Action(T* target, void (T::*method)(S*)) : guard(target) {
        fn = [target, method](Object* sender) { (target->*method)(dynamic_cast<S*>(sender)); };
    }
    // A function guarded by an object: skipped once that object is gone.
    static Action guarded(const Object* guardObject, std::function<void(Object* sender)> f) {
        Action a;
        a.guard = WeakRef<Object>(const_cast<Object*>(guardObject));
        a.fn = std::move(f);
        a.hasGuard = guardObject != nullptr;
        return a;
    }
    // A plain function (tests; the caller keeps what it captures alive).
    static Action function(std::function<void(Object* sender)> f) {
        Action a;
        a.fn = std::move(f);
        a.hasGuard = false;
        return a;
    }

    explicit operator bool() const { return bool(fn); }
    const Object* target() const { return guard.get(); }
    // Runs the action unless its target is gone; answers whether it ran.
    bool operator()(Object* sender) const {
        if (!fn) return false;
        if (hasGuard && !guard) return false;
        fn(sender);
        return true;
    }

private:
    WeakRef<Object> guard;
    std::function<void(Object*)> fn;
    bool hasGuard = true;
};

}  // namespace kit
