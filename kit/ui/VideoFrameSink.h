#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Geometry.h"

namespace kit {

// One decoded picture: 32 bits per pixel in cairo's ARGB32 layout (B, G, R, A bytes in memory on
// this little-endian machine), rows `stride` bytes apart. Video is opaque: alpha is 255.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
    // Pictures the player left out (late) between the frame before and this one.
    std::uint32_t droppedBefore = 0;
    // The part of the frame that holds the picture, where a fitted picture leaves black bars
    // around it (a width of 0: the whole frame). The presenter draws only this part over the
    // view's black.
    int pictureX = 0, pictureY = 0, pictureWidth = 0, pictureHeight = 0;
    // What the presenter made of these pixels to draw them (on the main thread), kept as long as
    // the frame and these pixels. A player that reuses a frame for pixels of another size calls
    // resize, which lets it go.
    mutable std::shared_ptr<void> presentation;

    VideoFrame() = default;
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;
    ~VideoFrame() { retirePresentation(); }

    void resize(int w, int h, int rowBytes) {
        if (w != width || h != height || rowBytes != stride) retirePresentation();
        width = w;
        height = h;
        stride = rowBytes;
        pixels.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h));
    }

private:
    // The presenter's work may still read the pixels on the main thread: it ends there, and the
    // pixels with it.
    void retirePresentation() {
        if (!presentation) return;
        if (RunLoop::isMainThread()) {
            presentation.reset();
            return;
        }
        auto retired = std::make_shared<std::pair<std::shared_ptr<void>, std::vector<std::uint8_t>>>(
            std::move(presentation), std::move(pixels));
        presentation.reset();
        pixels = {};
        dispatchMain([retired] {});
    }
};

// Where a player's pictures go: the video view of the screen model implements it and the
// presenter paints what it holds. Players call it from their own threads; implementations keep
// the newest frame and must not block.
class VideoFrameSink {
public:
    virtual ~VideoFrameSink() = default;
    virtual void presentFrame(std::shared_ptr<const VideoFrame> frame) = 0;
    virtual void clearFrames() {}
    // The size in points the sink shows pictures at, for players that can deliver them at that
    // size (empty: the picture's own size). Called from the players' threads.
    virtual Size displaySize() const { return {}; }
};

}  // namespace kit
