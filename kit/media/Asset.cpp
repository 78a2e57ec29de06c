#include "kit/media/Asset.h"

#include "kit/foundation/Thread.h"
#include "kit/media/GStreamer.h"

namespace kit {

namespace {
// How long opening a medium may take before it counts as failed (a stalled network peer).
constexpr GstClockTime kDiscoveryTimeout = 15 * GST_SECOND;

// The turn the "image-orientation" tag asks for ("rotate-90", "flip-rotate-270"...): 0 without one.
int rotationOf(const GstTagList* tags) {
    gchar* orientation = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation) || !orientation) return 0;
    const std::string_view text(orientation);
    int degrees = 0;
    for (int d : {90, 180, 270})
        if (text.ends_with("rotate-" + std::to_string(d))) degrees = d;
    g_free(orientation);
    return degrees;
}

void runInBackground(std::vector<std::function<void()>> handlers) {
    if (handlers.empty()) return;
    Thread::background("qv-asset-done", [handlers = std::move(handlers)] {
        for (const auto& h : handlers) h();
    });
}
}  // namespace

std::shared_ptr<Asset> Asset::URLAssetWithURL(const URL& url) { return std::shared_ptr<Asset>(new Asset(url)); }

bool Asset::isKnownKey(std::string_view key) {
    return key == "tracks" || key == "playable" || key == "duration" ||
           key == "availableMediaCharacteristicsWithMediaSelectionOptions" || key == "commonMetadata" ||
           key == "lyrics";
}

Asset::Loaded Asset::discover(const URL& url) {
    Loaded out;
    const std::string scheme = url.scheme();
    if (scheme != "file" && scheme != "http" && scheme != "https") {
        out.error = gst::unsupportedFormatError();
        return out;
    }
    const std::string ext = url.pathExtension();
    if (!ext.empty() && !gst::isAcceptedExtension(ext)) {
        out.error = gst::unsupportedFormatError();
        return out;
    }

    gst::ensureInitialized();
    GError* err = nullptr;
    gst::DiscovererHandle discoverer(gst_discoverer_new(kDiscoveryTimeout, &err));
    gst::ErrorHandle ownedErr(err);
    if (!discoverer) {
        out.error = gst::fromGError(err);
        return out;
    }
    err = nullptr;
    gst::DiscovererInfoHandle info(gst_discoverer_discover_uri(discoverer.get(), url.absoluteString().c_str(), &err));
    ownedErr.reset(err);
    const GstDiscovererResult result = info ? gst_discoverer_info_get_result(info.get()) : GST_DISCOVERER_ERROR;
    if (result != GST_DISCOVERER_OK) {
        out.error = gst::fromDiscovererResult(result, err);
        return out;
    }
    if (!gst::isAcceptedContainer(info.get(), &out.container)) {
        out.error = gst::unsupportedFormatError();
        return out;
    }

    const GstClockTime duration = gst_discoverer_info_get_duration(info.get());
    out.duration = GST_CLOCK_TIME_IS_VALID(duration) && duration > 0
                       ? MediaTime::make(static_cast<std::int64_t>(duration), 1000000000)
                       : MediaTime::indefinite();

    GList* videos = gst_discoverer_info_get_video_streams(info.get());
    for (GList* v = videos; v; v = v->next) {
        auto* video = GST_DISCOVERER_VIDEO_INFO(v->data);
        if (gst_discoverer_video_info_is_image(video)) continue;  // cover art is no video track
        AssetTrack track{std::string(MediaTypeVideo), static_cast<int>(gst_discoverer_video_info_get_width(video)),
                         static_cast<int>(gst_discoverer_video_info_get_height(video))};
        const guint parN = gst_discoverer_video_info_get_par_num(video);
        const guint parD = gst_discoverer_video_info_get_par_denom(video);
        if (parN > 0 && parD > 0) track.pixelAspectRatio = double(parN) / double(parD);
        track.rotation = rotationOf(gst_discoverer_stream_info_get_tags(GST_DISCOVERER_STREAM_INFO(video)));
        if (track.rotation == 0) track.rotation = rotationOf(gst_discoverer_info_get_tags(info.get()));
        out.tracks.push_back(track);
    }
    gst_discoverer_stream_info_list_free(videos);
    GList* audios = gst_discoverer_info_get_audio_streams(info.get());
    for (GList* a = audios; a; a = a->next) out.tracks.push_back(AssetTrack{std::string(MediaTypeAudio), 0, 0});
    gst_discoverer_stream_info_list_free(audios);
    GList* subtitles = gst_discoverer_info_get_subtitle_streams(info.get());
    for (GList* s = subtitles; s; s = s->next) out.tracks.push_back(AssetTrack{std::string(MediaTypeSubtitle), 0, 0});
    gst_discoverer_stream_info_list_free(subtitles);
    if (const GstTagList* tags = gst_discoverer_info_get_tags(info.get())) readTags(tags, out);
    return out;
}

void Asset::readTags(const GstTagList* tags, Loaded& out) {
    // MP3 files carry ID3 tags; the QuickTime family keeps its tags in the iTunes key space.
    const bool id3 = out.container == "application/x-id3" || out.container == "audio/mpeg" ||
                     out.container == "application/x-apetag";
    const std::string space(id3 ? MetadataKeySpaceID3 : MetadataKeySpaceiTunes);
    auto text = [&](const char* tag, std::string_view key) {
        gchar* value = nullptr;
        if (gst_tag_list_get_string(tags, tag, &value) && value)
            out.metadata.push_back(MetadataItem{std::string(key), space, value, {}});
        g_free(value);
    };
    text(GST_TAG_TITLE, MetadataCommonKeyTitle);
    text(GST_TAG_ALBUM, MetadataCommonKeyAlbumName);
    text(GST_TAG_ARTIST, MetadataCommonKeyArtist);
    for (const char* tag : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE}) {
        const guint n = gst_tag_list_get_tag_size(tags, tag);
        for (guint i = 0; i < n; ++i) {
            GstSample* sample = nullptr;
            if (!gst_tag_list_get_sample_index(tags, tag, i, &sample) || !sample) continue;
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                out.metadata.push_back(MetadataItem{std::string(MetadataCommonKeyArtwork), space, {},
                                                    std::vector<std::uint8_t>(map.data, map.data + map.size)});
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
        }
    }
    gchar* lyrics = nullptr;
    if (gst_tag_list_get_string(tags, GST_TAG_LYRICS, &lyrics) && lyrics) out.lyrics = lyrics;
    g_free(lyrics);
}

void Asset::loadValuesAsynchronouslyForKeysCompletionHandler(std::vector<std::string> keys,
                                                              std::function<void()> handler) {
    std::unique_lock lock(m);
    requested.insert(keys.begin(), keys.end());
    if (handler) waiting.push_back(std::move(handler));
    if (state == State::Loading) return;
    if (result) {  // loaded before (or cancelled and then finished): answer at once
        auto handlers = std::move(waiting);
        waiting.clear();
        state = State::Done;
        lock.unlock();
        runInBackground(std::move(handlers));
        return;
    }
    state = State::Loading;
    lock.unlock();
    Thread::background("qv-asset-load", [self = shared_from_this()] {
        Loaded loaded = discover(self->location);
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard guard(self->m);
            self->result = std::move(loaded);
            if (self->state == State::Loading) self->state = State::Done;
            handlers = std::move(self->waiting);
            self->waiting.clear();
        }
        for (const auto& h : handlers) h();
    });
}

Asset::KeyValueStatus Asset::statusOfValueForKeyError(std::string_view key, MediaError* error) const {
    std::lock_guard lock(m);
    if (!requested.contains(key)) return KeyValueStatus::Unknown;
    if (state == State::Cancelled) return KeyValueStatus::Cancelled;
    if (state == State::Loading || !result) return KeyValueStatus::Loading;
    if (!isKnownKey(key)) {
        if (error) *error = MediaError{"AVFoundationErrorDomain", -11800, "The operation could not be completed", ""};
        return KeyValueStatus::Failed;
    }
    if (result->error) {
        if (error) *error = *result->error;
        return KeyValueStatus::Failed;
    }
    return KeyValueStatus::Loaded;
}

void Asset::cancelLoading() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m);
        if (state != State::Loading) return;
        state = State::Cancelled;
        handlers = std::move(waiting);
        waiting.clear();
    }
    runInBackground(std::move(handlers));
}

MediaTime Asset::duration() const {
    std::lock_guard lock(m);
    return result && !result->error ? result->duration : MediaTime::invalid();
}

bool Asset::isPlayable() const {
    std::lock_guard lock(m);
    return result && !result->error && !result->tracks.empty();
}

std::vector<AssetTrack> Asset::tracks() const {
    std::lock_guard lock(m);
    return result && !result->error ? result->tracks : std::vector<AssetTrack>{};
}

std::vector<AssetTrack> Asset::tracksWithMediaType(std::string_view mediaType) const {
    std::vector<AssetTrack> out;
    for (auto& t : tracks())
        if (t.mediaType == mediaType) out.push_back(t);
    return out;
}

std::vector<MetadataItem> Asset::commonMetadata() const {
    std::lock_guard lock(m);
    return result && !result->error ? result->metadata : std::vector<MetadataItem>{};
}

std::string Asset::lyrics() const {
    std::lock_guard lock(m);
    return result && !result->error ? result->lyrics : std::string();
}

std::vector<std::string> Asset::availableMediaCharacteristicsWithMediaSelectionOptions() const {
    std::vector<std::string> out;
    if (tracksWithMediaType(MediaTypeAudio).size() > 1) out.emplace_back(MediaCharacteristicAudible);
    if (!tracksWithMediaType(MediaTypeSubtitle).empty()) out.emplace_back(MediaCharacteristicLegible);
    return out;
}

std::string Asset::containerType() const {
    std::lock_guard lock(m);
    return result ? result->container : std::string();
}

}  // namespace kit
