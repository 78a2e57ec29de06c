#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/URL.h"

namespace kit {
class Image;
}

// What both players read of an audio file to show over the video: title, album, artist, the
// pictures among its tags and its lyrics.
struct AudioMetadata {
    std::string title = " ", albumName = " ", artist = " ";  // " " when unknown
    std::vector<std::shared_ptr<kit::Image>> artwork;      // the pictures that decode
    std::string lyrics;

    // Whether an item's address names an audio file whose metadata is shown.
    static bool isAudioURL(std::string_view urlText);
    // Reads the file's metadata off the main thread and hands it to `done` on the main loop.
    static void load(const kit::URL& url, std::function<void(AudioMetadata)> done);
};
