// The engine's video display: a libvlc "vout display" module of the program's own, registered as
// one of libvlc's static modules. libvlc's memory output (the video callbacks) fixes the picture
// size when it opens and applies neither crop nor forced aspect; a display may ask for new
// pictures at any time, so here libvlc's converter scales each picture straight to the size it is
// shown at and follows the view, the crop, the aspect ratio and the sample aspect the decoder
// reports. It stands in for the memory output ("vmem", ranked above it) for the players whose
// callback data names one of our outputs, and leaves any other to the memory output itself.
#undef __PLUGIN__  // a module built into the program, not a plugin file
#define MODULE_NAME quorivista
#define MODULE_STRING "quorivista"

#include "engine/VideoDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <vlc/vlc.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <vlc_common.h>
#include <vlc_picture_pool.h>
#include <vlc_plugin.h>
#include <vlc_vout_display.h>
#pragma GCC diagnostic pop

// A picture of the display's pool: which output its frame belongs to. The pool hands out copies
// of its pictures that share this, so it is also what names a picture's frame.
struct picture_sys_t {
    engine::VideoOutput::State* state;
};

namespace engine::display {
namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::int64_t, std::weak_ptr<VideoOutput::State>>& registry() {
    static std::map<std::int64_t, std::weak_ptr<VideoOutput::State>> r;
    return r;
}

std::shared_ptr<VideoOutput::State> findOutput(std::int64_t id) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second.lock();
}

}  // namespace

std::int64_t registerOutput(const std::shared_ptr<VideoOutput::State>& state) {
    static std::int64_t next = 0;
    std::lock_guard lock(registryMutex());
    std::int64_t id = ++next;
    registry()[id] = state;
    return id;
}

void unregisterOutput(std::int64_t id) {
    std::lock_guard lock(registryMutex());
    registry().erase(id);
}

FrameSize frameSizeFor(unsigned width, unsigned height, unsigned sarNum, unsigned sarDen, double viewWidth,
                       double viewHeight, double screenScale, bool retina) {
    if (width == 0 || height == 0) return {};
    if (sarNum == 0 || sarDen == 0) sarNum = sarDen = 1;
    if (!(screenScale > 0)) screenScale = 1;
    // The picture on the screen at its own size: its pixels widened (or heightened) by the
    // sample aspect, one to one with the screen's pixels.
    double naturalWidth = width, naturalHeight = height;
    if (sarNum >= sarDen)
        naturalWidth = double(width) * sarNum / sarDen;
    else
        naturalHeight = double(height) * sarDen / sarNum;
    // Frame pixels per screen pixel: without retina a frame pixel is a point.
    const double density = retina ? 1.0 : 1.0 / screenScale;
    double scale = density;
    if (viewWidth > 0 && viewHeight > 0) {
        const double pixelsPerPoint = retina ? screenScale : 1.0;
        scale = std::min({viewWidth * pixelsPerPoint / naturalWidth, viewHeight * pixelsPerPoint / naturalHeight, density});
    }
    auto even = [](double v) { return std::max(2u, static_cast<unsigned>(std::lround(v)) & ~1u); };
    return {even(naturalWidth * scale), even(naturalHeight * scale)};
}

}  // namespace engine::display

namespace {

using engine::VideoOutput;
namespace display = engine::display;

constexpr unsigned kMaxPictures = 16;
constexpr vlc_tick_t kLongestGap = 2 * CLOCK_FREQ;  // a longer one is a jump, not late pictures

std::atomic<double> currentScreenScale{1.0};

}  // namespace

struct vout_display_sys_t {
    std::shared_ptr<VideoOutput::State> state;
    bool retina = false;
    picture_pool_t* pool = nullptr;
    display::FrameSize size;       // of the pictures of the current format
    display::FrameSize requested;  // asked for and not yet made
    vlc_tick_t lastDate = VLC_TICK_INVALID;
};

namespace {

// The picture as the display shows it: upright, with the crop and aspect the core applied.
display::FrameSize wantedSize(vout_display_t* vd, const kit::Size& view) {
    video_format_t upright;
    video_format_ApplyRotation(&upright, &vd->source);
    return display::frameSizeFor(upright.i_visible_width, upright.i_visible_height, upright.i_sar_num,
                                 upright.i_sar_den, view.width, view.height, currentScreenScale.load(),
                                 vd->sys->retina);
}

kit::Size sinkSize(VideoOutput::State& state) {
    std::shared_ptr<kit::VideoFrameSink> sink;
    {
        std::lock_guard lock(state.m);
        sink = state.sink.lock();
    }
    return sink ? sink->displaySize() : kit::Size{};
}

// Pictures in cairo's ARGB32 layout at the size the view shows them.
void setFormat(vout_display_t* vd, display::FrameSize size) {
    video_format_t fmt;
    video_format_ApplyRotation(&fmt, &vd->source);
    fmt.i_chroma = VLC_CODEC_RGB32;
    fmt.i_rmask = 0xff0000;
    fmt.i_gmask = 0x00ff00;
    fmt.i_bmask = 0x0000ff;
    fmt.i_width = fmt.i_visible_width = size.width;
    fmt.i_height = fmt.i_visible_height = size.height;
    fmt.i_x_offset = fmt.i_y_offset = 0;
    fmt.i_sar_num = fmt.i_sar_den = 1;
    vd->fmt = fmt;
    vd->sys->size = size;
    vd->sys->requested = size;
    std::lock_guard lock(vd->sys->state->m);
    vd->sys->state->width = size.width;
    vd->sys->state->height = size.height;
}

// Each time the pool hands out a picture it gets a frame nobody else holds.
int lockPicture(picture_t* picture) {
    VideoOutput::State& state = *picture->p_sys->state;
    std::lock_guard lock(state.m);
    std::shared_ptr<kit::VideoFrame> frame;
    for (auto& f : state.frames)
        if (f.use_count() == 1) {
            frame = f;
            break;
        }
    if (!frame) {
        frame = std::make_shared<kit::VideoFrame>();
        if (state.frames.size() < kMaxPictures * 2) state.frames.push_back(frame);
    }
    frame->resize(static_cast<int>(picture->format.i_width), static_cast<int>(picture->format.i_height),
                  picture->p[0].i_pitch);
    picture->p[0].p_pixels = frame->pixels.data();
    state.inPictures[picture->p_sys] = std::move(frame);
    return VLC_SUCCESS;
}

void unlockPicture(picture_t* picture) {
    VideoOutput::State& state = *picture->p_sys->state;
    std::lock_guard lock(state.m);
    state.inPictures.erase(picture->p_sys);
}

picture_pool_t* makePool(vout_display_t* vd, unsigned count) {
    vout_display_sys_t* sys = vd->sys;
    if (sys->pool) return sys->pool;
    count = std::clamp(count, 3u, kMaxPictures);
    // Rows start 32 bytes apart at least, as the converter's vector code likes them.
    const int pitch = static_cast<int>((vd->fmt.i_width * 4 + 31) & ~31u);
    picture_t* pictures[kMaxPictures];
    unsigned made = 0;
    for (; made < count; ++made) {
        auto* ps = static_cast<picture_sys_t*>(std::malloc(sizeof(picture_sys_t)));  // freed by libvlc
        if (!ps) break;
        ps->state = sys->state.get();
        picture_resource_t resource{};
        resource.p_sys = ps;
        resource.p[0].i_pitch = pitch;
        resource.p[0].i_lines = static_cast<int>(vd->fmt.i_height);
        pictures[made] = picture_NewFromResource(&vd->fmt, &resource);
        if (!pictures[made]) {
            std::free(ps);
            break;
        }
    }
    if (made == 0) return nullptr;
    picture_pool_configuration_t configuration{};
    configuration.picture_count = made;
    configuration.picture = pictures;
    configuration.lock = lockPicture;
    configuration.unlock = unlockPicture;
    sys->pool = picture_pool_NewExtended(&configuration);
    if (!sys->pool)
        for (unsigned i = 0; i < made; ++i) picture_Release(pictures[i]);
    return sys->pool;
}

void releasePool(vout_display_sys_t* sys) {
    if (sys->pool) picture_pool_Release(sys->pool);
    sys->pool = nullptr;
}

// Pictures the engine left out since the last one: a gap of more than one and a half picture
// durations at the playback rate, unless the player jumped.
std::uint32_t skippedBefore(vout_display_t* vd, vlc_tick_t date) {
    vout_display_sys_t* sys = vd->sys;
    VideoOutput::State& state = *sys->state;
    const vlc_tick_t last = sys->lastDate;
    sys->lastDate = date;
    if (state.jumped.exchange(false) || last == VLC_TICK_INVALID || date == VLC_TICK_INVALID) return 0;
    if (vd->source.i_frame_rate == 0 || vd->source.i_frame_rate_base == 0) return 0;
    const float rate = state.rate.load();
    if (!(rate > 0)) return 0;
    const double duration = double(CLOCK_FREQ) * vd->source.i_frame_rate_base / vd->source.i_frame_rate / rate;
    const vlc_tick_t gap = date - last;
    if (gap <= 1.5 * duration || gap > kLongestGap) return 0;
    return static_cast<std::uint32_t>(std::lround(gap / duration)) - 1;
}

void showPicture(vout_display_t* vd, picture_t* picture, subpicture_t* subpicture) {
    vout_display_sys_t* sys = vd->sys;
    VideoOutput::State& state = *sys->state;
    const std::uint32_t skipped = skippedBefore(vd, picture->date);
    state.dropped += skipped;
    std::shared_ptr<kit::VideoFrameSink> sink;
    std::shared_ptr<kit::VideoFrame> frame;
    {
        std::lock_guard lock(state.m);
        sink = state.sink.lock();
        auto it = state.inPictures.find(picture->p_sys);
        if (it != state.inPictures.end()) frame = it->second;
    }
    picture_Release(picture);
    if (subpicture) subpicture_Delete(subpicture);
    if (!sink) return;
    if (frame) {
        frame->droppedBefore = skipped;
        ++state.delivered;
        sink->presentFrame(std::move(frame));
    }
    // The view changed size: new pictures from the next one on.
    display::FrameSize wanted = wantedSize(vd, sink->displaySize());
    if (wanted != sys->requested) {
        sys->requested = wanted;
        vout_display_SendEventPicturesInvalid(vd);
    }
}

int control(vout_display_t* vd, int query, va_list) {
    vout_display_sys_t* sys = vd->sys;
    switch (query) {
    case VOUT_DISPLAY_RESET_PICTURES:
        releasePool(sys);
        setFormat(vd, wantedSize(vd, sinkSize(*sys->state)));
        return VLC_SUCCESS;
    case VOUT_DISPLAY_CHANGE_SOURCE_ASPECT:
    case VOUT_DISPLAY_CHANGE_SOURCE_CROP: {
        // The core has put the new aspect or crop into the source format already.
        display::FrameSize wanted = wantedSize(vd, sinkSize(*sys->state));
        if (wanted != sys->size) {
            sys->requested = wanted;
            vout_display_SendEventPicturesInvalid(vd);
        }
        return VLC_SUCCESS;
    }
    case VOUT_DISPLAY_CHANGE_DISPLAY_SIZE:
    case VOUT_DISPLAY_CHANGE_DISPLAY_FILLED:
    case VOUT_DISPLAY_CHANGE_ZOOM:
        return VLC_SUCCESS;  // there is no window: the view's size is what counts
    default:
        return VLC_EGENERIC;
    }
}

int openDisplay(vlc_object_t* object) {
    auto* vd = reinterpret_cast<vout_display_t*>(object);
    // Only pictures in memory: hardware surfaces are refused, so the decoder falls back to
    // decoding in software.
    const vlc_chroma_description_t* chroma = vlc_fourcc_GetChromaDescription(vd->source.i_chroma);
    if (!chroma || chroma->plane_count == 0 || chroma->pixel_size == 0) return VLC_EGENERIC;
    auto state = display::findOutput(reinterpret_cast<std::intptr_t>(var_InheritAddress(vd, "vmem-data")));
    if (!state) return VLC_EGENERIC;
    auto* sys = new vout_display_sys_t;
    sys->state = std::move(state);
    sys->retina = sys->state->retina.load() == 1;
    sys->state->jumped = true;
    vd->sys = sys;
    setFormat(vd, wantedSize(vd, sinkSize(*sys->state)));
    vd->info.has_pictures_invalid = true;
    vd->info.subpicture_chromas = nullptr;  // the core draws subtitles into the pictures
    vd->pool = makePool;
    vd->prepare = nullptr;
    vd->display = showPicture;
    vd->control = control;
    return VLC_SUCCESS;
}

void closeDisplay(vlc_object_t* object) {
    auto* vd = reinterpret_cast<vout_display_t*>(object);
    vout_display_sys_t* sys = vd->sys;
    releasePool(sys);
    std::shared_ptr<kit::VideoFrameSink> sink;
    {
        std::lock_guard lock(sys->state->m);
        sys->state->width = sys->state->height = 0;
        sink = sys->state->sink.lock();
    }
    delete sys;
    if (sink) sink->clearFrames();
}

}  // namespace

namespace engine {
void VideoOutput::setScreenScale(double scale) { currentScreenScale = scale > 0 ? scale : 1.0; }
double VideoOutput::screenScale() { return currentScreenScale; }
}  // namespace engine

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wcast-function-type"
vlc_module_begin()
    set_shortname("Quorivista")
    set_description("Video view of the program's window")
    set_category(CAT_VIDEO)
    set_subcategory(SUBCAT_VIDEO_VOUT)
    set_capability("vout display", 1)
    set_callbacks(openDisplay, closeDisplay)
    add_shortcut("quorivista", "vmem")
vlc_module_end()

// libvlccore looks for this table when it starts and loads the modules it lists.
extern "C" {
int (*vlc_static_modules[])(vlc_set_cb, void*) = {vlc_entry__quorivista, nullptr};
}
#pragma GCC diagnostic pop
