#include "kit/media/GStreamer.h"

#include <array>
#include <cstdlib>
#include <mutex>

#include "kit/foundation/Text.h"

namespace kit::gst {

namespace {
std::mutex sinkMutex;
std::string& sinkFactory() {
    static std::string factory = [] {
        const char* env = std::getenv("QUORIVISTA_AUDIO_SINK");
        return std::string(env && *env ? env : "autoaudiosink");
    }();
    return factory;
}

constexpr std::string_view kAVFoundationDomain = "AVFoundationErrorDomain";
constexpr std::string_view kURLDomain = "NSURLErrorDomain";

MediaError make(std::string_view domain, int code, std::string_view description, std::string_view reason) {
    return MediaError{std::string(domain), code, std::string(description), std::string(reason)};
}

std::string capsName(GstDiscovererStreamInfo* info) {
    std::string name;
    if (GstCaps* caps = gst_discoverer_stream_info_get_caps(info)) {
        if (gst_caps_get_size(caps) > 0) name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
        gst_caps_unref(caps);
    }
    return name;
}

// MPEG audio the phone plays: MP3 (layer 3) and AAC (MPEG-2 and MPEG-4).
bool isAcceptedMPEGAudio(GstDiscovererStreamInfo* info) {
    bool ok = false;
    if (GstCaps* caps = gst_discoverer_stream_info_get_caps(info)) {
        const GstStructure* s = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
        int version = 0, layer = 0;
        if (s && gst_structure_has_name(s, "audio/mpeg") && gst_structure_get_int(s, "mpegversion", &version))
            ok = version == 2 || version == 4 || (version == 1 && gst_structure_get_int(s, "layer", &layer) && layer == 3);
        gst_caps_unref(caps);
    }
    return ok;
}
}  // namespace

void ensureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            ErrorHandle owned(error);
            g_critical("GStreamer could not start: %s", error ? error->message : "unknown error");
        }
    });
}

void setAudioSinkFactory(std::string factory) {
    std::lock_guard lock(sinkMutex);
    sinkFactory() = std::move(factory);
}

GstElement* makeAudioSink() {
    std::string name;
    {
        std::lock_guard lock(sinkMutex);
        name = sinkFactory();
    }
    GstElement* sink = gst_element_factory_make(name.c_str(), nullptr);
    if (!sink) sink = gst_element_factory_make("fakesink", nullptr);
    if (sink && name == "fakesink") g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

bool isAcceptedExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 8> accepted = {"mp4", "mov", "m4v", "m4a",
                                                                 "m4r", "mp3", "aac", "m3u8"};
    const std::string ext = text::lowercaseASCII(extension);
    for (auto a : accepted)
        if (ext == a) return true;
    return false;
}

bool isAcceptedContainer(GstDiscovererInfo* info, std::string* containerName) {
    GstDiscovererStreamInfo* root = gst_discoverer_info_get_stream_info(info);
    if (!root) return false;
    const std::string name = capsName(root);
    if (containerName) *containerName = name;
    bool ok = false;
    if (name == "video/quicktime" || name == "audio/x-m4a" || name == "application/x-3gp" ||
        name == "application/x-hls") {
        ok = true;
    } else if (name == "audio/mpeg") {
        ok = isAcceptedMPEGAudio(root);
    } else if (name == "application/x-id3" || name == "application/x-apetag") {
        // A tagged stream: what counts is the audio inside the tags.
        GstDiscovererStreamInfo* inner = nullptr;
        if (GST_IS_DISCOVERER_CONTAINER_INFO(root)) {
            GList* streams = gst_discoverer_container_info_get_streams(GST_DISCOVERER_CONTAINER_INFO(root));
            if (streams && !streams->next) inner = GST_DISCOVERER_STREAM_INFO(gst_discoverer_stream_info_ref(streams->data));
            gst_discoverer_stream_info_list_free(streams);
        } else {
            inner = gst_discoverer_stream_info_get_next(root);
        }
        if (inner) {
            ok = isAcceptedMPEGAudio(inner);
            gst_discoverer_stream_info_unref(inner);
        }
    }
    gst_discoverer_stream_info_unref(root);
    return ok;
}

MediaError unsupportedFormatError() {
    return make(kAVFoundationDomain, -11828, "Cannot Open", "This media format is not supported.");
}

MediaError damagedMediaError() {
    return make(kAVFoundationDomain, -11829, "Cannot Open", "This media may be damaged.");
}

MediaError fromGError(const GError* error) {
    if (!error) return make(kAVFoundationDomain, -11800, "The operation could not be completed", "");
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
            case GST_RESOURCE_ERROR_NOT_FOUND:
            case GST_RESOURCE_ERROR_OPEN_READ:
            case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
            case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
                return make(kURLDomain, -1100, "The requested URL was not found on this server.", "");
            default:
                return make(kURLDomain, -1004, "Could not connect to the server.", "");
        }
    }
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
            case GST_STREAM_ERROR_DECODE:
            case GST_STREAM_ERROR_DEMUX:
            case GST_STREAM_ERROR_FAILED:
                return damagedMediaError();
            default:
                return unsupportedFormatError();
        }
    }
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return unsupportedFormatError();
    return make(kAVFoundationDomain, -11800, "The operation could not be completed", "");
}

MediaError fromDiscovererResult(GstDiscovererResult result, const GError* error) {
    switch (result) {
        case GST_DISCOVERER_URI_INVALID:
            return make(kURLDomain, -1000, "unsupported URL", "");
        case GST_DISCOVERER_TIMEOUT:
            return make(kURLDomain, -1001, "The request timed out.", "");
        case GST_DISCOVERER_MISSING_PLUGINS:
            return unsupportedFormatError();
        default:
            return fromGError(error);
    }
}

}  // namespace kit::gst
