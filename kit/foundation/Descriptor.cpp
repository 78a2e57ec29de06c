#include "kit/foundation/Descriptor.h"

#include <unistd.h>

namespace kit {

void Descriptor::reset(int fd) {
    int old = std::exchange(value, fd);
    if (old >= 0 && old != fd) ::close(old);
}

}  // namespace kit
