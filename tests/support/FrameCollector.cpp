#include "tests/support/FrameCollector.h"

namespace qvtest {

void FrameCollector::presentFrame(std::shared_ptr<const kit::VideoFrame> frame) {
    std::lock_guard lock(m);
    last = std::move(frame);
    ++frames;
}

void FrameCollector::clearFrames() {
    std::lock_guard lock(m);
    ++cleared;
}

std::shared_ptr<const kit::VideoFrame> FrameCollector::newest() const {
    std::lock_guard lock(m);
    return last;
}

int FrameCollector::count() const {
    std::lock_guard lock(m);
    return frames;
}

int FrameCollector::clears() const {
    std::lock_guard lock(m);
    return cleared;
}

}  // namespace qvtest
