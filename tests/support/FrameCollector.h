#pragma once
#include <memory>
#include <mutex>

#include "kit/ui/VideoFrameSink.h"

namespace qvtest {

// A frame sink for the players' tests: keeps the newest frame and counts the frames and the
// clears (players call it from their own threads).
class FrameCollector : public kit::VideoFrameSink {
public:
    void presentFrame(std::shared_ptr<const kit::VideoFrame> frame) override;
    void clearFrames() override;
    std::shared_ptr<const kit::VideoFrame> newest() const;
    int count() const;
    int clears() const;

private:
    mutable std::mutex m;
    std::shared_ptr<const kit::VideoFrame> last;
    int frames = 0;
    int cleared = 0;
};

}  // namespace qvtest
