#pragma once
#include <utility>

namespace kit {

// A file descriptor with exactly one owner, closed when the owner goes (or on reset()).
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : value(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : value(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return value; }
    explicit operator bool() const { return value >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(value, -1); }
    // Closes the descriptor held (if any) and holds fd instead.
    void reset(int fd = -1);

private:
    int value = -1;
};

}  // namespace kit
