#include "engine/VideoOutput.h"

#include <cmath>
#include <cstring>

namespace engine {
namespace {

std::atomic<double> currentScreenScale{1.0};

}  // namespace

VideoOutput::VideoOutput() = default;
VideoOutput::~VideoOutput() = default;

void VideoOutput::attach(libvlc_media_player_t* player) {
    libvlc_video_set_callbacks(player, lockCallback, unlockCallback, displayCallback, this);
    libvlc_video_set_format_callbacks(player, formatCallback, cleanupCallback);
}

void VideoOutput::setSink(std::weak_ptr<kit::VideoFrameSink> s) {
    std::lock_guard lock(m);
    sink = std::move(s);
}

void VideoOutput::setMedia(libvlc_media_t* media) {
    std::lock_guard lock(m);
    currentMedia = media;
}

// The one libvlc call made on libvlc's own thread: it reads the item's track list under the
// item's own lock and touches nothing of the player, so it cannot wait on the player's locks.
void VideoOutput::pictureSize(unsigned* w, unsigned* h) {
    std::lock_guard lock(m);
    if (!currentMedia) return;
    libvlc_media_track_t** tracks = nullptr;
    unsigned n = libvlc_media_tracks_get(currentMedia, &tracks);
    for (unsigned i = 0; i < n; ++i) {
        const libvlc_media_track_t* t = tracks[i];
        if (t->i_type != libvlc_track_video || !t->video || t->video->i_width == 0 || t->video->i_height == 0)
            continue;
        unsigned width = t->video->i_width;
        if (t->video->i_sar_num && t->video->i_sar_den && t->video->i_sar_num != t->video->i_sar_den)
            width = static_cast<unsigned>(std::uint64_t(width) * t->video->i_sar_num / t->video->i_sar_den);
        if (width <= *w * 2 && t->video->i_height <= *h) {
            *w = width;
            *h = t->video->i_height;
        }
        break;
    }
    if (tracks) libvlc_media_tracks_release(tracks, n);
}

void VideoOutput::setScreenScale(double scale) { currentScreenScale = scale > 0 ? scale : 1.0; }
double VideoOutput::screenScale() { return currentScreenScale; }

std::pair<unsigned, unsigned> VideoOutput::outputSize() const {
    std::lock_guard lock(m);
    return {width, height};
}

unsigned VideoOutput::formatCallback(void** opaque, char* chroma, unsigned* w, unsigned* h,
                                     unsigned* pitches, unsigned* lines) {
    auto* self = static_cast<VideoOutput*>(*opaque);
    std::memcpy(chroma, "RV32", 4);
    // libvlc proposes the decoder's buffer, padding rows included; the picture is the size of
    // the stream's track, with its sample aspect applied.
    self->pictureSize(w, h);
    // Without the flag the frame buffer has one pixel per point of a screen whose pixels are
    // `scale` times finer, as a view that ignores the screen's scale would.
    double scale = self->retina.load() == 1 ? 1.0 : 1.0 / currentScreenScale.load();
    unsigned sw = std::max(2u, static_cast<unsigned>(std::lround(*w * scale)) & ~1u);
    unsigned sh = std::max(2u, static_cast<unsigned>(std::lround(*h * scale)) & ~1u);
    *w = sw;
    *h = sh;
    pitches[0] = sw * 4;
    lines[0] = sh;
    std::lock_guard lock(self->m);
    self->width = sw;
    self->height = sh;
    self->pitch = sw * 4;
    return 1;
}

void VideoOutput::cleanupCallback(void* opaque) {
    auto* self = static_cast<VideoOutput*>(opaque);
    std::shared_ptr<kit::VideoFrameSink> s;
    {
        std::lock_guard lock(self->m);
        self->width = self->height = self->pitch = 0;
        s = self->sink.lock();
    }
    if (s) s->clearFrames();
}

// libvlc copies each picture into a buffer between lock and unlock, then shows it with display:
// the buffer named by lock must stay as it is until display, after unlock.
void* VideoOutput::lockCallback(void* opaque, void** planes) {
    auto* self = static_cast<VideoOutput*>(opaque);
    std::lock_guard lock(self->m);
    std::vector<std::uint8_t>& buffer = self->buffers[self->nextBuffer];
    self->nextBuffer = (self->nextBuffer + 1) % self->buffers.size();
    buffer.resize(static_cast<std::size_t>(self->pitch) * self->height);
    planes[0] = buffer.data();
    return &buffer;
}

void VideoOutput::unlockCallback(void*, void*, void* const*) {}

std::shared_ptr<kit::VideoFrame> VideoOutput::recycledFrame() {
    for (auto& f : frames) {
        if (f.use_count() == 1) return f;
    }
    auto f = std::make_shared<kit::VideoFrame>();
    if (frames.size() < 4) frames.push_back(f);
    return f;
}

void VideoOutput::displayCallback(void* opaque, void* picture) {
    auto* self = static_cast<VideoOutput*>(opaque);
    auto* buffer = static_cast<std::vector<std::uint8_t>*>(picture);
    std::shared_ptr<kit::VideoFrameSink> s;
    std::shared_ptr<kit::VideoFrame> frame;
    {
        std::lock_guard lock(self->m);
        s = self->sink.lock();
        if (!s || buffer->empty()) return;
        frame = self->recycledFrame();
        frame->width = static_cast<int>(self->width);
        frame->height = static_cast<int>(self->height);
        frame->stride = static_cast<int>(self->pitch);
        frame->pixels.assign(buffer->begin(), buffer->end());
    }
    // libvlc leaves the padding byte of RV32 undefined; video is opaque.
    for (std::size_t i = 3; i < frame->pixels.size(); i += 4) frame->pixels[i] = 0xFF;
    ++self->delivered;
    s->presentFrame(std::move(frame));
}

}  // namespace engine
