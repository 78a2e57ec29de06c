#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "kit/ui/VideoFrameSink.h"

namespace kit {

class Player;

// Shows a player's pictures in a frame sink (the phone's AVPlayerLayer). With bounds set, each
// picture is fitted into them as the video gravity says: whole with black bars (ResizeAspect),
// filling them and cropped (ResizeAspectFill), or stretched (Resize); without bounds the sink gets
// the pictures at the video's own size. The player's pipeline makes the pictures at that size
// already; a picture that does not have it (one made before a change, or for another layer of
// the same player) is fitted here. Pictures arrive on the player's streaming thread and go
// straight on to the sink; the settings may change from the main thread at any time, and the last
// picture is fitted again at once (so a paused video follows a change of gravity).
class PlayerLayer : public std::enable_shared_from_this<PlayerLayer> {
public:
    enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);
    ~PlayerLayer();
    PlayerLayer(const PlayerLayer&) = delete;
    PlayerLayer& operator=(const PlayerLayer&) = delete;

    void setPlayer(std::shared_ptr<Player> player);
    std::shared_ptr<Player> player() const;
    void setVideoGravity(VideoGravity gravity);
    VideoGravity videoGravity() const;
    // In pixels; 0 × 0 for the video's own size.
    void setBounds(int width, int height);
    std::pair<int, int> bounds() const;
    void setFrameSink(std::shared_ptr<VideoFrameSink> sink);
    // True once a picture of the current item has arrived.
    bool isReadyForDisplay() const;
    // The last picture as the sink got it.
    std::shared_ptr<const VideoFrame> displayedFrame() const;
    // Pictures that did not come at the layer's size and were fitted here.
    std::uint64_t picturesFitted() const;

    // From the player: a new picture (any thread), and a new item (main thread).
    void displayFrame(std::shared_ptr<const VideoFrame> frame);
    void clearFrames();

private:
    PlayerLayer() = default;
    // Fits the picture and hands it to the sink; called with the lock released.
    void present(std::shared_ptr<const VideoFrame> frame);

    mutable std::mutex m;
    std::shared_ptr<Player> layerPlayer;
    std::weak_ptr<VideoFrameSink> sink;
    VideoGravity gravity = VideoGravity::ResizeAspect;
    int boundsWidth = 0;
    int boundsHeight = 0;
    std::uint64_t settings = 0;  // bumped by every change of gravity or bounds
    std::shared_ptr<const VideoFrame> lastFrame;
    std::shared_ptr<const VideoFrame> shownFrame;
    std::uint64_t fittedHere = 0;
};

}  // namespace kit
