#include "kit/foundation/NotificationCenter.h"

#include "kit/foundation/RunLoop.h"

namespace kit {

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addObserver(const void* observer, std::string name, const void* object, Callback fn) {
    std::lock_guard lock(m);
    entries.push_back({nextId++, observer, std::move(name), object, std::make_shared<Callback>(std::move(fn)), {},
                       false});
}

void NotificationCenter::addGuarded(std::weak_ptr<void> guard, const void* observer, std::string name,
                                    const void* object, Callback fn) {
    std::lock_guard lock(m);
    entries.push_back({nextId++, observer, std::move(name), object, std::make_shared<Callback>(std::move(fn)),
                       std::move(guard), true});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(m);
    std::erase_if(entries, [&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* object) {
    std::lock_guard lock(m);
    std::erase_if(entries, [&](const Entry& e) {
        return e.observer == observer && (name.empty() || e.name == name) && (!object || e.object == object);
    });
}

void NotificationCenter::postNotificationName(std::string name, const void* object, Value userInfo) {
    postNotification(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::postNotification(Notification n) {
    if (RunLoop::isMainThread()) {
        deliver(n);
    } else {
        dispatchMain([this, n = std::move(n)] { deliver(n); });
    }
}

bool NotificationCenter::stillRegistered(std::uint64_t id, std::shared_ptr<void>& hold) const {
    std::lock_guard lock(m);
    for (auto& e : entries) {
        if (e.id != id) continue;
        if (!e.guarded) return true;
        hold = e.guard.lock();  // keeps the observer alive while it is called
        return hold != nullptr;
    }
    return false;
}

void NotificationCenter::deliver(const Notification& n) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Callback>>> targets;
    {
        std::lock_guard lock(m);
        std::erase_if(entries, [](const Entry& e) { return e.guarded && e.guard.expired(); });
        for (auto& e : entries)
            if (e.name == n.name && (!e.object || e.object == n.object)) targets.emplace_back(e.id, e.fn);
    }
    for (auto& [id, fn] : targets) {
        std::shared_ptr<void> hold;
        if (stillRegistered(id, hold)) (*fn)(n);
    }
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
    std::lock_guard lock(m);
    std::size_t n = 0;
    for (auto& e : entries)
        if (e.name == name && !(e.guarded && e.guard.expired())) ++n;
    return n;
}

}  // namespace kit
