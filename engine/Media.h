#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace engine {

// One elementary stream of a media as the engine reports it.
struct TrackInformation {
    std::string type;       // "audio", "video", "text" or "unknown"
    std::uint32_t codec = 0; // four-character code, little-endian
    int identifier = -1;
    std::string language;
    std::string description;
};

// A media item: what a player plays. Made on the process's shared engine instance.
class Media {
public:
    // From a URL text in its escaped absolute form ("file:///...", "http://...", "smb://...").
    static std::shared_ptr<Media> mediaWithURL(const std::string& url);
    // From a local file-system path.
    static std::shared_ptr<Media> mediaWithPath(const std::string& path);
    // From the UTF-8 bytes of `location` taken as an engine location, without URL parsing.
    static std::shared_ptr<Media> initWithURLString(const std::string& location);
    // For locations beginning with "rtmp": percent escapes are replaced (UTF-8) and the result is
    // used as a raw location; nothing when an escape cannot be decoded.
    static std::shared_ptr<Media> mediaWithRTMPURL(const std::string& text);

    explicit Media(MediaHandle handle);

    libvlc_media_t* handle() const { return media.get(); }

    // The location the engine plays.
    std::string url() const;
    // An option for this item only (":name=value").
    void addOption(const std::string& name, const std::string& value);
    // Length in milliseconds, -1 while unknown.
    std::int64_t length() const;
    // The streams of the item, in the engine's order; empty until the item has been opened.
    std::vector<TrackInformation> tracksInformation() const;

private:
    MediaHandle media;
};

// "%XX" escapes replaced by their bytes; nothing when an escape is malformed or the result is
// not UTF-8.
std::optional<std::string> replacePercentEscapes(const std::string& text);

}  // namespace engine
