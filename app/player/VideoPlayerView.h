#pragma once
#include <memory>

#include "kit/media/Player.h"
#include "kit/media/PlayerLayer.h"
#include "kit/ui/VideoView.h"

// The second player's video view: a view whose layer is a player layer, so the player's
// pictures fill it fitted by the video gravity.
class VideoPlayerView : public kit::VideoView {
public:
    explicit VideoPlayerView(const kit::Rect& frame = {});
    ~VideoPlayerView() override;

    std::shared_ptr<kit::Player> player() const;
    void setPlayer(std::shared_ptr<kit::Player> player);
    // Sets the layer's gravity and then its bounds again, so a paused picture follows at once.
    void setVideoFillMode(kit::PlayerLayer::VideoGravity gravity);
    kit::PlayerLayer::VideoGravity videoFillMode() const;

    std::string className() const override { return "VideoPlayerView"; }

protected:
    void boundsSizeChanged(kit::Size oldSize) override;

private:
    kit::PlayerLayer& layer();
    void applyBounds();
    std::shared_ptr<kit::PlayerLayer> playerLayer;
};
