#pragma once
#include <memory>

namespace kit {

// The base of every kit object and of every delegate interface (always inherited virtually, so a
// screen that is a view controller and several delegates at once is one Object).
//
// Delegates, data sources and targets are held without ownership as WeakRef: each Object carries
// a life token that dies with it, so a call that arrives after the object is gone is dropped
// instead of reaching freed memory. This works for objects on the stack or inside others too,
// which is why it is a token of its own rather than the shared_ptr control block.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() : alive(std::make_shared<char>(0)) {}
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    std::weak_ptr<void> lifeToken() const { return alive; }

private:
    std::shared_ptr<char> alive;
};

// A non-owning reference that reads as null once its object is destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* p) : ptr(p) {
        if (p) token = static_cast<const Object*>(p)->lifeToken();
    }
    T* get() const { return (ptr && !token.expired()) ? ptr : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr = nullptr;
        token.reset();
    }

private:
    T* ptr = nullptr;
    std::weak_ptr<void> token;
};

// shared_ptr / weak_ptr of an object owned by a shared_ptr, typed as the caller's own class:
// `[weak = kit::weak(this)] { if (auto self = weak.lock()) self->showRows(); }`.
template <class T>
std::shared_ptr<T> shared(T* self) {
    if (!self) return nullptr;
    auto base = static_cast<Object*>(self)->weak_from_this().lock();
    return base ? std::dynamic_pointer_cast<T>(base) : nullptr;
}
template <class T>
std::weak_ptr<T> weak(T* self) {
    return shared(self);
}

}  // namespace kit
