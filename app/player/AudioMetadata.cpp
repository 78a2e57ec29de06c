#include "app/player/AudioMetadata.h"

#include <regex>

#include "kit/foundation/RunLoop.h"
#include "kit/media/Asset.h"
#include "kit/ui/Image.h"

bool AudioMetadata::isAudioURL(std::string_view text) {
    static const std::regex pattern("\\.(m4a|mp1|mp2|mp3|oga|ogg|ogm|wm|wma|wav)$", std::regex::icase);
    return std::regex_search(text.begin(), text.end(), pattern);
}

void AudioMetadata::load(const kit::URL& url, std::function<void(AudioMetadata)> done) {
    auto asset = kit::Asset::URLAssetWithURL(url);
    asset->loadValuesAsynchronouslyForKeysCompletionHandler(
        {"commonMetadata", "lyrics"}, [asset, done = std::move(done)] {
            // On the loading thread: only the asset is read and the pictures decoded.
            AudioMetadata found;
            for (const auto& item : asset->commonMetadata()) {
                if (item.commonKey == kit::MetadataCommonKeyTitle) found.title = item.stringValue;
                else if (item.commonKey == kit::MetadataCommonKeyAlbumName) found.albumName = item.stringValue;
                else if (item.commonKey == kit::MetadataCommonKeyArtist) found.artist = item.stringValue;
                else if (item.commonKey == kit::MetadataCommonKeyArtwork &&
                         (item.keySpace == kit::MetadataKeySpaceID3 || item.keySpace == kit::MetadataKeySpaceiTunes))
                    if (auto image = kit::Image::imageWithData(item.dataValue)) found.artwork.push_back(image);
            }
            found.lyrics = asset->lyrics();
            kit::dispatchMain([done, found = std::move(found)]() mutable { done(std::move(found)); });
        });
}
