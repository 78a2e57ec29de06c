#include "kit/media/PictureScaler.h"

#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>

namespace kit::gst {

namespace {
constexpr const char* kPictureCaps = "video/x-raw,format=BGRA,pixel-aspect-ratio=1/1";

void deleteWeak(gpointer data) { delete static_cast<std::weak_ptr<PictureScaler>*>(data); }
}  // namespace

std::shared_ptr<PictureScaler> PictureScaler::make() {
    std::shared_ptr<PictureScaler> s(new PictureScaler());
    s->element = gst_bin_new(nullptr);
    gst_object_ref_sink(s->element);
    s->crop = gst_element_factory_make("videocrop", nullptr);
    s->scale = gst_element_factory_make("videoconvertscale", nullptr);
    s->size = gst_element_factory_make("capsfilter", nullptr);
    if (!s->crop || !s->scale || !s->size) {
        g_critical("GStreamer has no videocrop or videoconvertscale: install gstreamer1.0-plugins-good and -base");
        for (GstElement* e : {s->crop, s->scale, s->size})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        s->crop = s->scale = s->size = nullptr;
        return s;
    }
    s->appliedCaps = gst_caps_from_string(kPictureCaps);
    g_object_set(s->size, "caps", s->appliedCaps, nullptr);
    gst_bin_add_many(GST_BIN(s->element), s->crop, s->scale, s->size, nullptr);
    gst_element_link_many(s->crop, s->scale, s->size, nullptr);
    GstPad* input = gst_element_get_static_pad(s->crop, "sink");
    gst_element_add_pad(s->element, gst_ghost_pad_new("sink", input));
    // The video's size and pixel shape arrive with its caps, before its first picture.
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onCaps, new std::weak_ptr<PictureScaler>(s),
                      deleteWeak);
    gst_object_unref(input);
    return s;
}

PictureScaler::~PictureScaler() {
    if (appliedCaps) gst_caps_unref(appliedCaps);
    if (element) gst_object_unref(element);
}

void PictureScaler::setSink(GstElement* sink) {
    if (!size) {
        // Without the elements the sink takes the pictures as they come.
        gst_bin_add(GST_BIN(element), sink);
        GstPad* input = gst_element_get_static_pad(sink, "sink");
        gst_element_add_pad(element, gst_ghost_pad_new("sink", input));
        gst_object_unref(input);
        return;
    }
    gst_bin_add(GST_BIN(element), sink);
    gst_element_link(size, sink);
}

void PictureScaler::setTarget(PlayerLayer::VideoGravity g, int width, int height) {
    std::lock_guard lock(m);
    gravity = g;
    targetWidth = std::max(width, 0);
    targetHeight = std::max(height, 0);
    apply();
}

GstPadProbeReturn PictureScaler::onCaps(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    auto self = static_cast<std::weak_ptr<PictureScaler>*>(data)->lock();
    if (!self) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo video;
    if (!caps || !gst_video_info_from_caps(&video, caps)) return GST_PAD_PROBE_OK;
    std::lock_guard lock(self->m);
    self->inWidth = GST_VIDEO_INFO_WIDTH(&video);
    self->inHeight = GST_VIDEO_INFO_HEIGHT(&video);
    self->parN = std::max(GST_VIDEO_INFO_PAR_N(&video), 1);
    self->parD = std::max(GST_VIDEO_INFO_PAR_D(&video), 1);
    self->apply();  // before the caps go on, so the crop negotiates with them
    return GST_PAD_PROBE_OK;
}

PictureScaler::Crop PictureScaler::fillCrop(int width, int height, int parN, int parD, int targetWidth,
                                            int targetHeight) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || parN <= 0 || parD <= 0) return {};
    const double shown = double(width) * parN / parD / height;  // the picture's aspect on the screen
    const double target = double(targetWidth) / targetHeight;
    Crop c;
    // Even amounts, so that subsampled colour planes stay aligned.
    if (shown > target) {
        const int keep = int(std::lround(height * target * parD / parN));
        const int cut = std::max(0, width - keep) / 4 * 4;
        c.left = c.right = cut / 2;
    } else if (shown < target) {
        const int keep = int(std::lround(width * double(parN) / parD / target));
        const int cut = std::max(0, height - keep) / 4 * 4;
        c.top = c.bottom = cut / 2;
    }
    return c;
}

PictureScaler::Area PictureScaler::pictureIn(int frameWidth, int frameHeight) {
    std::lock_guard lock(m);
    Area whole{0, 0, frameWidth, frameHeight};
    if (gravity != PlayerLayer::VideoGravity::ResizeAspect || frameWidth != targetWidth || frameHeight != targetHeight ||
        inWidth <= 0 || inHeight <= 0)
        return whole;
    const double shown = double(inWidth) * parN / parD / inHeight;
    double w = frameWidth, h = frameHeight;
    if (shown > w / h)
        h = w / shown;
    else
        w = h * shown;
    const int x = std::max(0, int(std::floor((frameWidth - w) / 2)) - 1);
    const int y = std::max(0, int(std::floor((frameHeight - h) / 2)) - 1);
    return {x, y, std::min(frameWidth - x, int(std::ceil(w)) + 2), std::min(frameHeight - y, int(std::ceil(h)) + 2)};
}

void PictureScaler::apply() {
    if (!crop) return;
    Crop wanted;
    bool borders = true;
    GstCaps* caps = gst_caps_from_string(kPictureCaps);
    if (targetWidth > 0 && targetHeight > 0) {
        gst_caps_set_simple(caps, "width", G_TYPE_INT, targetWidth, "height", G_TYPE_INT, targetHeight, nullptr);
        if (gravity == PlayerLayer::VideoGravity::ResizeAspectFill)
            wanted = fillCrop(inWidth, inHeight, parN, parD, targetWidth, targetHeight);
        borders = gravity != PlayerLayer::VideoGravity::Resize;
    }
    if (!(wanted == applied)) {
        g_object_set(crop, "left", wanted.left, "right", wanted.right, "top", wanted.top, "bottom", wanted.bottom,
                     nullptr);
        gst_base_transform_reconfigure_src(GST_BASE_TRANSFORM(crop));
        applied = wanted;
    }
    if (borders != appliedBorders) {
        // Read when the scaler negotiates: ask it to negotiate again.
        g_object_set(scale, "add-borders", borders, nullptr);
        gst_base_transform_reconfigure_src(GST_BASE_TRANSFORM(scale));
        appliedBorders = borders;
    }
    if (!gst_caps_is_equal(caps, appliedCaps)) {
        g_object_set(size, "caps", caps, nullptr);
        gst_caps_unref(appliedCaps);
        appliedCaps = caps;
    } else {
        gst_caps_unref(caps);
    }
}

}  // namespace kit::gst
