#pragma once
// What engine/VideoOutput shares with the video display it runs inside libvlc (VideoDisplay.cpp).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/VideoOutput.h"
#include "kit/ui/VideoFrameSink.h"

namespace engine {

struct VideoOutput::State {
    std::int64_t id = 0;
    std::atomic<int> retina{0};
    std::atomic<float> rate{1.0f};
    std::atomic<bool> jumped{true};
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> dropped{0};

    std::mutex m;
    std::weak_ptr<kit::VideoFrameSink> sink;
    unsigned width = 0, height = 0;  // of the open display's pictures
    // Frames libvlc converts into, reused once nothing but this list holds them; while libvlc
    // writes one, the picture it belongs to holds it too.
    std::vector<std::shared_ptr<kit::VideoFrame>> frames;
    std::map<const void*, std::shared_ptr<kit::VideoFrame>> inPictures;
};

namespace display {

// Outputs by number, for the displays libvlc opens: a player's video callbacks carry its
// output's number as their data.
std::int64_t registerOutput(const std::shared_ptr<VideoOutput::State>& state);
void unregisterOutput(std::int64_t id);

// The size of the frames for a picture of `width` × `height` pixels with the sample aspect
// `sarNum`:`sarDen` (0 for square pixels), shown in a view of `viewWidth` × `viewHeight` points
// (0 for none: the picture's own size) on a screen of `screenScale` pixels per point. With
// `retina` the frames have the screen's pixels, otherwise one pixel per point. The picture is
// fitted whole into the view with its aspect, and never made larger than it is on the screen.
struct FrameSize {
    unsigned width = 0, height = 0;
    bool operator==(const FrameSize&) const = default;
};
FrameSize frameSizeFor(unsigned width, unsigned height, unsigned sarNum, unsigned sarDen, double viewWidth,
                       double viewHeight, double screenScale, bool retina);

}  // namespace display
}  // namespace engine
