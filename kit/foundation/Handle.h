#pragma once
#include <memory>

namespace kit {

// Every handle from a C library has exactly one owner that releases it.
template <auto Release>
struct CallRelease {
    template <class T>
    void operator()(T* p) const noexcept {
        if (p) Release(p);
    }
};

template <class T, auto Release>
using Handle = std::unique_ptr<T, CallRelease<Release>>;

}  // namespace kit
