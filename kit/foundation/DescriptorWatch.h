#pragma once
#include <functional>
#include <memory>

namespace kit {

// Watches a file descriptor on the main loop (the phone's socket run-loop sources): the callback
// runs on the main thread whenever the descriptor is ready for one of the asked events. The
// descriptor stays the caller's; the watch never closes it. Destroying the watch or cancel()
// stops it, also from inside its own callback.
class DescriptorWatch {
public:
    enum Event : unsigned { Readable = 1, Writable = 2, Error = 4, HangUp = 8 };
    // Returns false to stop watching.
    using Callback = std::function<bool(unsigned events)>;

    DescriptorWatch(int fd, unsigned events, Callback callback);
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    void cancel();
    bool isActive() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace kit
