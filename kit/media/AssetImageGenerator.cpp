#include "kit/media/AssetImageGenerator.h"

#include <cairo.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>

#include "kit/foundation/Thread.h"
#include "kit/media/GStreamer.h"

namespace kit {

namespace {

// How long opening, prerolling and seeking may take each before the picture counts as failed.
constexpr GstClockTime kStepTimeout = 15 * GST_SECOND;

MediaError generatorError(std::string description) {
    return MediaError{"AVFoundationErrorDomain", -11832, std::move(description), "The media could not be decoded."};
}

// Waits for the pipeline to settle after a change of state or a seek; the error text otherwise.
std::optional<std::string> waitUntilSettled(GstElement* pipeline) {
    gst::ElementHandle holder(GST_ELEMENT(gst_object_ref(pipeline)));
    GstBus* bus = gst_element_get_bus(pipeline);
    std::optional<std::string> failure;
    for (;;) {
        gst::MessageHandle message(gst_bus_timed_pop_filtered(
            bus, kStepTimeout, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
        if (!message) {
            failure = "The media did not answer in time.";
            break;
        }
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE) break;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
            failure = "The media has no picture at that time.";
            break;
        }
        GError* err = nullptr;
        gst_message_parse_error(message.get(), &err, nullptr);
        gst::ErrorHandle owned(err);
        failure = err && err->message ? err->message : "The media could not be decoded.";
        break;
    }
    gst_object_unref(bus);
    return failure;
}

// The sample's picture (BGRA, as the sink asks) scaled down, never up, to fit inside
// width × height (no limit when either is 0), keeping its shape.
std::shared_ptr<const VideoFrame> pictureFromSample(GstSample* sample, int width, int height) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return nullptr;
    GstVideoFrame mapped;
    if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) return nullptr;
    const int w = GST_VIDEO_FRAME_WIDTH(&mapped), h = GST_VIDEO_FRAME_HEIGHT(&mapped);
    double scale = 1;
    if (width > 0 && height > 0 && (w > width || h > height)) scale = std::min(double(width) / w, double(height) / h);
    auto out = std::make_shared<VideoFrame>();
    out->width = std::max(1, int(std::lround(w * scale)));
    out->height = std::max(1, int(std::lround(h * scale)));
    out->stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, out->width);
    out->pixels.assign(std::size_t(out->stride) * std::size_t(out->height), 0);
    // cairo only reads the source here.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)), CAIRO_FORMAT_ARGB32, w, h,
        GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0));
    cairo_surface_t* target = cairo_image_surface_create_for_data(out->pixels.data(), CAIRO_FORMAT_ARGB32, out->width,
                                                                  out->height, out->stride);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, double(out->width) / w, double(out->height) / h);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    gst_video_frame_unmap(&mapped);
    return out;
}

}  // namespace

std::shared_ptr<AssetImageGenerator> AssetImageGenerator::assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset) {
    if (!asset) return nullptr;
    return std::shared_ptr<AssetImageGenerator>(new AssetImageGenerator(std::move(asset)));
}

std::shared_ptr<const VideoFrame> AssetImageGenerator::copyCGImageAtTime(MediaTime requestedTime,
                                                                        MediaTime* actualTime, MediaError* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<const VideoFrame> {
        if (error) *error = generatorError(std::move(why));
        return nullptr;
    };
    gst::ensureInitialized();
    gst::ElementHandle pipeline(gst_element_factory_make("playbin", nullptr));
    if (!pipeline) return fail("GStreamer has no playbin.");
    gst_object_ref_sink(pipeline.get());

    // Square pixels in cairo's layout, turned by the stream's orientation tag when asked.
    const std::string description =
        std::string("videoconvert ! videoflip video-direction=") + (transform ? "auto" : "identity") +
        " ! videoconvert ! videoscale ! appsink name=sink sync=false max-buffers=1 "
        "caps=video/x-raw,format=BGRA,pixel-aspect-ratio=1/1";
    GError* err = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
    gst::ErrorHandle parseError(err);
    if (!bin) return fail(err && err->message ? err->message : "The picture converter could not be made.");
    gst::ElementHandle sink(gst_bin_get_by_name(GST_BIN(bin), "sink"));
    constexpr guint kVideoOnly = 1;  // GST_PLAY_FLAG_VIDEO: no audio or subtitles are decoded
    g_object_set(pipeline.get(), "uri", asset->url().absoluteString().c_str(), "video-sink", bin, "flags", kVideoOnly,
                 nullptr);

    struct Stop {
        GstElement* p;
        ~Stop() { gst_element_set_state(p, GST_STATE_NULL); }
    } stop{pipeline.get()};

    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        if (auto why = waitUntilSettled(pipeline.get())) return fail(*why);
        return fail("The media could not be opened.");
    }
    if (auto why = waitUntilSettled(pipeline.get())) return fail(*why);

    // A time past the end takes the last picture instead.
    gint64 target = requestedTime.isNumeric() ? std::max<gint64>(0, requestedTime.nanoseconds()) : 0;
    gint64 duration = 0;
    if (gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0)
        target = std::min<gint64>(target, std::max<gint64>(0, duration - 50 * GST_MSECOND));
    if (target > 0) {
        if (!gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE),
                                     target))
            return fail("The media cannot seek.");
        if (auto why = waitUntilSettled(pipeline.get())) return fail(*why);
    }

    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink.get()), kStepTimeout);
    if (!sample) return fail("The media has no picture.");
    auto frame = pictureFromSample(sample, maxWidth, maxHeight);
    if (actualTime) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        *actualTime = buffer && GST_BUFFER_PTS_IS_VALID(buffer)
                          ? MediaTime::make(static_cast<std::int64_t>(GST_BUFFER_PTS(buffer)), 1000000000)
                          : MediaTime::invalid();
    }
    gst_sample_unref(sample);
    if (!frame) return fail("The picture could not be read.");
    return frame;
}

void AssetImageGenerator::generateCGImageAsynchronouslyForTime(
    MediaTime requestedTime, std::function<void(std::shared_ptr<const VideoFrame>, const MediaError&)> handler) {
    Thread::background("qv-thumbnail", [self = shared_from_this(), requestedTime, handler = std::move(handler)] {
        MediaError error;
        auto frame = self->copyCGImageAtTime(requestedTime, nullptr, &error);
        if (handler) handler(frame, error);
    });
}

}  // namespace kit
