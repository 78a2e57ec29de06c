#include "kit/ui/VideoView.h"

#include <cairo.h>

#include <chrono>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"

namespace kit {

namespace {
std::atomic<std::uint64_t> allPresented{0}, allDropped{0};
std::atomic<std::int64_t> firstPresented{0};
}  // namespace

VideoStatistics VideoStatistics::current() { return {allPresented.load(), allDropped.load(), firstPresented.load()}; }

VideoView::VideoView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::blackColor());
    setContentMode(ViewContentMode::ScaleAspectFit);
    shownWidth = bounds().width();
    shownHeight = bounds().height();
}

VideoView::~VideoView() = default;

void VideoView::presentFrame(std::shared_ptr<const VideoFrame> frame) {
    std::uint64_t lost = frame ? frame->droppedBefore : 0;
    {
        std::lock_guard lock(m);
        if (!newestDrawn) ++lost;  // replaced before the presenter drew it
        newest = std::move(frame);
        newestDrawn = false;
    }
    if (lost) {
        dropped += lost;
        allDropped += lost;
    }
    ++frames;
    scheduleRedraw();
}

void VideoView::clearFrames() {
    {
        std::lock_guard lock(m);
        newest.reset();
        newestDrawn = true;
    }
    scheduleRedraw();
}

Size VideoView::displaySize() const { return {shownWidth.load(), shownHeight.load()}; }

std::shared_ptr<const VideoFrame> VideoView::currentFrame() const {
    std::lock_guard lock(m);
    return newest;
}

void VideoView::frameDrawn(const std::shared_ptr<const VideoFrame>& frame) {
    {
        std::lock_guard lock(m);
        if (newestDrawn || frame != newest) return;
        newestDrawn = true;
    }
    ++presented;
    ++allPresented;
    std::int64_t none = 0;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    firstPresented.compare_exchange_strong(none, now);
}

void VideoView::boundsSizeChanged(Size oldSize) {
    View::boundsSizeChanged(oldSize);
    shownWidth = bounds().width();
    shownHeight = bounds().height();
}

void VideoView::scheduleRedraw() {
    if (redrawPending->exchange(true)) return;
    // The view may be gone by the time the main loop runs this: it is reached only through its
    // life token, checked on the main thread.
    dispatchMain([token = lifeToken(), pending = redrawPending, this] {
        pending->store(false);
        if (token.expired()) return;
        if (Window* w = window()) w->videoChanged();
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
