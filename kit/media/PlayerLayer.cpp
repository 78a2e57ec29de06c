#include "kit/media/PlayerLayer.h"

#include <cairo.h>

#include <algorithm>

#include "kit/foundation/Handle.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/Player.h"

namespace kit {

namespace {
using Surface = Handle<cairo_surface_t, cairo_surface_destroy>;
using Context = Handle<cairo_t, cairo_destroy>;

std::shared_ptr<const VideoFrame> fitted(const std::shared_ptr<const VideoFrame>& frame, PlayerLayer::VideoGravity gravity,
                                         int width, int height) {
    if (width <= 0 || height <= 0 || !frame || frame->width <= 0 || frame->height <= 0) return frame;
    if (frame->stride % 4 != 0 || frame->stride < frame->width * 4 ||
        frame->pixels.size() < static_cast<std::size_t>(frame->stride) * frame->height)
        return frame;
    if (frame->width == width && frame->height == height) return frame;

    auto out = std::make_shared<VideoFrame>();
    out->width = width;
    out->height = height;
    out->stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    out->pixels.assign(static_cast<std::size_t>(out->stride) * height, 0);
    Surface target(cairo_image_surface_create_for_data(out->pixels.data(), CAIRO_FORMAT_ARGB32, width, height,
                                                       out->stride));
    // cairo only reads the source here.
    Surface source(cairo_image_surface_create_for_data(const_cast<unsigned char*>(frame->pixels.data()),
                                                       CAIRO_FORMAT_ARGB32, frame->width, frame->height,
                                                       frame->stride));
    Context cr(cairo_create(target.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());

    double sx = static_cast<double>(width) / frame->width;
    double sy = static_cast<double>(height) / frame->height;
    if (gravity == PlayerLayer::VideoGravity::ResizeAspect) sx = sy = std::min(sx, sy);
    if (gravity == PlayerLayer::VideoGravity::ResizeAspectFill) sx = sy = std::max(sx, sy);
    cairo_translate(cr.get(), (width - frame->width * sx) / 2, (height - frame->height * sy) / 2);
    cairo_scale(cr.get(), sx, sy);
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);  // no dark seam at the edges
    cairo_rectangle(cr.get(), 0, 0, frame->width, frame->height);
    cairo_fill(cr.get());
    cr.reset();
    cairo_surface_flush(target.get());
    return out;
}
}  // namespace

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<Player> player) {
    std::shared_ptr<PlayerLayer> layer(new PlayerLayer());
    layer->setPlayer(std::move(player));
    return layer;
}

PlayerLayer::~PlayerLayer() {
    if (!layerPlayer) return;
    layerPlayer->detachLayer(this);
    // A layer can end on the streaming thread that was handing it a picture; the player it holds
    // must not end there (stopping a pipeline from its own thread would wait for itself).
    if (!RunLoop::isMainThread()) dispatchMain([player = std::move(layerPlayer)] {});
}

void PlayerLayer::setPlayer(std::shared_ptr<Player> player) {
    std::shared_ptr<Player> previous;
    {
        std::lock_guard lock(m);
        if (player == layerPlayer) return;
        previous = std::exchange(layerPlayer, player);
    }
    if (previous) previous->detachLayer(this);
    clearFrames();
    if (player) player->attachLayer(shared_from_this());
}

std::shared_ptr<Player> PlayerLayer::player() const {
    std::lock_guard lock(m);
    return layerPlayer;
}

void PlayerLayer::setVideoGravity(VideoGravity value) {
    std::shared_ptr<const VideoFrame> frame;
    std::shared_ptr<Player> p;
    {
        std::lock_guard lock(m);
        if (gravity == value) return;
        gravity = value;
        ++settings;
        frame = lastFrame;
        p = layerPlayer;
    }
    if (p) p->layerChanged();
    if (frame) present(frame);
}

PlayerLayer::VideoGravity PlayerLayer::videoGravity() const {
    std::lock_guard lock(m);
    return gravity;
}

void PlayerLayer::setBounds(int width, int height) {
    std::shared_ptr<const VideoFrame> frame;
    std::shared_ptr<Player> p;
    {
        std::lock_guard lock(m);
        width = std::max(width, 0);
        height = std::max(height, 0);
        if (width == boundsWidth && height == boundsHeight) return;
        boundsWidth = width;
        boundsHeight = height;
        ++settings;
        frame = lastFrame;
        p = layerPlayer;
    }
    if (p) p->layerChanged();
    if (frame) present(frame);
}

std::pair<int, int> PlayerLayer::bounds() const {
    std::lock_guard lock(m);
    return {boundsWidth, boundsHeight};
}

void PlayerLayer::setFrameSink(std::shared_ptr<VideoFrameSink> value) {
    std::shared_ptr<const VideoFrame> frame;
    {
        std::lock_guard lock(m);
        sink = value;
        frame = lastFrame;
    }
    if (frame) present(frame);
}

std::uint64_t PlayerLayer::picturesFitted() const {
    std::lock_guard lock(m);
    return fittedHere;
}

bool PlayerLayer::isReadyForDisplay() const {
    std::lock_guard lock(m);
    return lastFrame != nullptr;
}

std::shared_ptr<const VideoFrame> PlayerLayer::displayedFrame() const {
    std::lock_guard lock(m);
    return shownFrame;
}

void PlayerLayer::displayFrame(std::shared_ptr<const VideoFrame> frame) {
    {
        std::lock_guard lock(m);
        lastFrame = frame;
    }
    present(std::move(frame));
}

void PlayerLayer::present(std::shared_ptr<const VideoFrame> frame) {
    VideoGravity g;
    int w, h;
    std::uint64_t version;
    {
        std::lock_guard lock(m);
        version = settings;
        g = gravity;
        w = boundsWidth;
        h = boundsHeight;
    }
    auto picture = fitted(frame, g, w, h);
    std::shared_ptr<VideoFrameSink> target;
    {
        std::lock_guard lock(m);
        if (picture != frame) ++fittedHere;
        // A newer picture, a clear or new settings overtook this one.
        if (lastFrame != frame || settings != version) return;
        shownFrame = picture;
        target = sink.lock();
    }
    if (target) target->presentFrame(std::move(picture));
}

void PlayerLayer::clearFrames() {
    std::shared_ptr<VideoFrameSink> target;
    {
        std::lock_guard lock(m);
        lastFrame.reset();
        shownFrame.reset();
        target = sink.lock();
    }
    if (target) target->clearFrames();
}

}  // namespace kit
