#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/ui/VideoFrameSink.h"
#include "kit/ui/View.h"

namespace kit {

// The view a player draws into: players push frames from their own threads (it keeps the
// newest and never blocks them); the window is told on the main thread that it needs a redraw,
// once per burst of frames. Drawn with its content mode (aspect fit unless told otherwise).
class VideoView : public View, public VideoFrameSink {
public:
    explicit VideoView(const Rect& frame = {});
    ~VideoView() override;

    void presentFrame(std::shared_ptr<const VideoFrame> frame) override;
    void clearFrames() override;
    std::shared_ptr<const VideoFrame> currentFrame() const;
    std::uint64_t frameCount() const { return frames.load(); }

    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    void scheduleRedraw();
    mutable std::mutex m;
    std::shared_ptr<const VideoFrame> newest;
    std::atomic<std::uint64_t> frames{0};
    std::shared_ptr<std::atomic<bool>> redrawPending = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kit
