#include "engine/Media.h"

#include "engine/EngineLog.h"
#include "kit/foundation/URL.h"

namespace engine {
namespace {

std::string typeName(libvlc_track_type_t type) {
    switch (type) {
    case libvlc_track_audio: return "audio";
    case libvlc_track_video: return "video";
    case libvlc_track_text: return "text";
    default: return "unknown";
    }
}

}  // namespace

std::optional<std::string> replacePercentEscapes(const std::string& text) {
    return kit::url::percentUnescape(text, kit::url::Encoding::UTF8);
}

Media::Media(MediaHandle handle) : media(std::move(handle)) {}

std::shared_ptr<Media> Media::mediaWithURL(const std::string& url) {
    EngineLog::rememberCredentialsOf(url);
    libvlc_instance_t* instance = Engine::shared();
    if (!instance) return nullptr;
    MediaHandle m(libvlc_media_new_location(instance, url.c_str()));
    return m ? std::make_shared<Media>(std::move(m)) : nullptr;
}

std::shared_ptr<Media> Media::mediaWithPath(const std::string& path) {
    libvlc_instance_t* instance = Engine::shared();
    if (!instance) return nullptr;
    MediaHandle m(libvlc_media_new_path(instance, path.c_str()));
    return m ? std::make_shared<Media>(std::move(m)) : nullptr;
}

std::shared_ptr<Media> Media::initWithURLString(const std::string& location) {
    // The same as mediaWithURL: libvlc takes the bytes as the location without parsing them.
    return mediaWithURL(location);
}

std::shared_ptr<Media> Media::mediaWithRTMPURL(const std::string& text) {
    std::optional<std::string> decoded = replacePercentEscapes(text);
    if (!decoded) return nullptr;
    return initWithURLString(*decoded);
}

std::string Media::url() const {
    char* mrl = libvlc_media_get_mrl(media.get());
    std::string s = mrl ? mrl : "";
    libvlc_free(mrl);
    return s;
}

void Media::addOption(const std::string& name, const std::string& value) {
    std::string option = ":" + name + "=" + value;
    libvlc_media_add_option(media.get(), option.c_str());
}

std::int64_t Media::length() const { return libvlc_media_get_duration(media.get()); }

std::vector<TrackInformation> Media::tracksInformation() const {
    libvlc_media_track_t** tracks = nullptr;
    unsigned n = libvlc_media_tracks_get(media.get(), &tracks);
    std::vector<TrackInformation> out;
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        const libvlc_media_track_t* t = tracks[i];
        out.push_back({typeName(t->i_type), t->i_codec, t->i_id, t->psz_language ? t->psz_language : "",
                       t->psz_description ? t->psz_description : ""});
    }
    if (tracks) libvlc_media_tracks_release(tracks, n);
    return out;
}

}  // namespace engine
