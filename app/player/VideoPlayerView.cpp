#include "app/player/VideoPlayerView.h"

#include <cmath>

#include "kit/ui/Screen.h"

VideoPlayerView::VideoPlayerView(const kit::Rect& frame) : kit::VideoView(frame) {
    // The layer fits each picture to the bounds already.
    setContentMode(kit::ViewContentMode::ScaleToFill);
}

VideoPlayerView::~VideoPlayerView() {
    if (playerLayer) playerLayer->setPlayer(nullptr);
}

kit::PlayerLayer& VideoPlayerView::layer() {
    if (!playerLayer) {
        playerLayer = kit::PlayerLayer::playerLayerWithPlayer(nullptr);
        if (auto self = kit::shared(this)) playerLayer->setFrameSink(std::static_pointer_cast<kit::VideoFrameSink>(self));
        applyBounds();
    }
    return *playerLayer;
}

std::shared_ptr<kit::Player> VideoPlayerView::player() const { return playerLayer ? playerLayer->player() : nullptr; }

void VideoPlayerView::setPlayer(std::shared_ptr<kit::Player> player) { layer().setPlayer(std::move(player)); }

void VideoPlayerView::setVideoFillMode(kit::PlayerLayer::VideoGravity gravity) {
    layer().setVideoGravity(gravity);
    applyBounds();
}

kit::PlayerLayer::VideoGravity VideoPlayerView::videoFillMode() const {
    return playerLayer ? playerLayer->videoGravity() : kit::PlayerLayer::VideoGravity::ResizeAspect;
}

void VideoPlayerView::boundsSizeChanged(kit::Size oldSize) {
    kit::VideoView::boundsSizeChanged(oldSize);
    if (playerLayer) applyBounds();
}

void VideoPlayerView::applyBounds() {
    const double scale = kit::Screen::mainScreen()->scale();
    const kit::Rect b = bounds();
    playerLayer->setBounds(static_cast<int>(std::lround(b.width() * scale)), static_cast<int>(std::lround(b.height() * scale)));
}
