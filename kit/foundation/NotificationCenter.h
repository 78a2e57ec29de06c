#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"

namespace kit {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity only
    Value userInfo;
};

// Named notifications, delivered on the main thread whatever thread posts them: a post on the
// main thread reaches the observers before it returns, a post from another thread is delivered
// on the main loop. An observer that has been removed, or whose guarding object is gone, is never
// called, even for a notification already on its way.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `observer` identifies the registration for removal; `object` (optional) limits it to one sender.
    void addObserver(const void* observer, std::string name, const void* object, Callback fn);
    template <class T>
    void addObserver(const std::shared_ptr<T>& observer, std::string name, const void* object, Callback fn) {
        addGuarded(std::weak_ptr<void>(observer), observer.get(), std::move(name), object, std::move(fn));
    }
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, std::string_view name, const void* object = nullptr);

    void postNotificationName(std::string name, const void* object = nullptr, Value userInfo = {});
    void postNotification(Notification n);

    std::size_t observerCount(std::string_view name) const;  // tests

private:
    struct Entry {
        std::uint64_t id;
        const void* observer;
        std::string name;
        const void* object;
        std::shared_ptr<Callback> fn;
        std::weak_ptr<void> guard;
        bool guarded;
    };
    void addGuarded(std::weak_ptr<void> guard, const void* observer, std::string name, const void* object,
                    Callback fn);
    void deliver(const Notification& n);
    bool stillRegistered(std::uint64_t id, std::shared_ptr<void>& hold) const;

    mutable std::mutex m;
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
};

}  // namespace kit
