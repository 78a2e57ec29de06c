#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/ui/VideoFrameSink.h"
#include "kit/ui/View.h"

namespace kit {

// The view a player draws into: players push frames from their own threads (it keeps the
// newest and never blocks them) and may ask its size to deliver pictures at the size shown. The
// window is told on the main thread that its video changed, once per burst of frames, which the
// presenter redraws without drawing the rest of the window again. Drawn with its content mode
// (aspect fit unless told otherwise).
//
// It counts what happens to the frames: each one the presenter draws is presented, each one
// that another replaced before it was drawn is dropped, as are the pictures the player itself
// left out (`VideoFrame::droppedBefore`). The counts are also added up for the whole program
// (`VideoStatistics`).
class VideoView : public View, public VideoFrameSink {
public:
    explicit VideoView(const Rect& frame = {});
    ~VideoView() override;

    void presentFrame(std::shared_ptr<const VideoFrame> frame) override;
    void clearFrames() override;
    Size displaySize() const override;
    std::shared_ptr<const VideoFrame> currentFrame() const;
    std::uint64_t frameCount() const { return frames.load(); }

    // The presenter has drawn this frame on the screen.
    void frameDrawn(const std::shared_ptr<const VideoFrame>& frame);
    std::uint64_t framesPresented() const { return presented.load(); }
    std::uint64_t framesDropped() const { return dropped.load(); }

    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

protected:
    void boundsSizeChanged(Size oldSize) override;

private:
    void scheduleRedraw();
    mutable std::mutex m;
    std::shared_ptr<const VideoFrame> newest;
    bool newestDrawn = true;
    std::atomic<double> shownWidth{0}, shownHeight{0};
    std::atomic<std::uint64_t> frames{0}, presented{0}, dropped{0};
    std::shared_ptr<std::atomic<bool>> redrawPending = std::make_shared<std::atomic<bool>>(false);
};

// What the video views of the whole program did with their frames, and when the first one was
// presented (monotonic clock, nanoseconds; 0 for not yet).
struct VideoStatistics {
    std::uint64_t presented = 0;
    std::uint64_t dropped = 0;
    std::int64_t firstPresentedAt = 0;
    static VideoStatistics current();
};

}  // namespace kit
