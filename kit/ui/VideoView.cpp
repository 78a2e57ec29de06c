#include "kit/ui/VideoView.h"

#include <cairo.h>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"

namespace kit {

VideoView::VideoView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::blackColor());
    setContentMode(ViewContentMode::ScaleAspectFit);
}

VideoView::~VideoView() = default;

void VideoView::presentFrame(std::shared_ptr<const VideoFrame> frame) {
    {
        std::lock_guard lock(m);
        newest = std::move(frame);
    }
    ++frames;
    scheduleRedraw();
}

void VideoView::clearFrames() {
    {
        std::lock_guard lock(m);
        newest.reset();
    }
    scheduleRedraw();
}

std::shared_ptr<const VideoFrame> VideoView::currentFrame() const {
    std::lock_guard lock(m);
    return newest;
}

void VideoView::scheduleRedraw() {
    if (redrawPending->exchange(true)) return;
    // The view may be gone by the time the main loop runs this: it is reached only through its
    // life token, checked on the main thread.
    dispatchMain([token = lifeToken(), pending = redrawPending, this] {
        pending->store(false);
        if (token.expired()) return;
        setNeedsDisplay();
    });
}

void VideoView::drawRect(const Rect&, GraphicsContext& ctx) {
    auto f = currentFrame();
    if (!f || f->width <= 0 || f->height <= 0 || f->pixels.size() < std::size_t(f->stride) * std::size_t(f->height)) return;
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<unsigned char*>(f->pixels.data()),
                                                             CAIRO_FORMAT_RGB24, f->width, f->height, f->stride);
    auto img = Image::imageWithSurface(s);
    cairo_surface_destroy(s);
    ctx.drawImage(*img, rectForContentMode(contentMode(), Size{double(f->width), double(f->height)}, bounds()));
}

}  // namespace kit
