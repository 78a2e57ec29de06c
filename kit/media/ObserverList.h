#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

// Observers of one property of a media object (the phone's key-value observation), each known by
// an owner pointer for removal. Used on the main thread only. An observer removed while the
// others are being told is not called any more.
template <class... Args>
class ObserverList {
public:
    void add(const void* owner, std::function<void(Args...)> fn) {
        entries.push_back(std::make_shared<Entry>(Entry{owner, std::move(fn), true}));
    }
    void remove(const void* owner) {
        for (auto& e : entries)
            if (e->owner == owner) e->live = false;
        std::erase_if(entries, [owner](const auto& e) { return e->owner == owner; });
    }
    void notify(Args... args) const {
        auto copy = entries;
        for (const auto& e : copy)
            if (e->live) e->fn(args...);
    }
    std::size_t size() const { return entries.size(); }

private:
    struct Entry {
        const void* owner;
        std::function<void(Args...)> fn;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries;
};

}  // namespace kit
