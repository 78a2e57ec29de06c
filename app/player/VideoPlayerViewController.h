#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/player/AVPlayerDurationDelegate.h"
#include "app/player/VideoPlayerView.h"
#include "kit/foundation/URL.h"
#include "kit/media/Asset.h"
#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/ui/ViewController.h"

// The media side of the second player: opens a location with the platform's media framework,
// plays it in one player made with the first item and reused for every later one, and reports
// the duration, the start of playback and failures to its delegate (the MainViewController).
class VideoPlayerViewController : public kit::ViewController {
public:
    VideoPlayerViewController();
    ~VideoPlayerViewController() override;
    std::string className() const override { return "VideoPlayerViewController"; }

    const std::optional<kit::URL>& URL() const { return url; }
    // Keeps the location and starts loading its keys; the answer comes on the main thread.
    void setURL(const kit::URL& location);
    void prepareToPlayAssetWithKeys(const std::shared_ptr<kit::Asset>& asset, const std::vector<std::string>& keys);

    void loadView() override;
    void viewDidUnload();

    AVPlayerDurationDelegate* delegate() const { return durationDelegate.get(); }
    void setDelegate(AVPlayerDurationDelegate* d) { durationDelegate = kit::WeakRef<AVPlayerDurationDelegate>(d); }

    std::shared_ptr<kit::Player> player;
    std::shared_ptr<kit::PlayerItem> playerItem;
    std::shared_ptr<VideoPlayerView> playerView;

    // The keys loaded before an item is made.
    static const std::vector<std::string>& assetKeys();

private:
    void observeStatus(kit::PlayerItem::Status status);
    void observeCurrentItem(const std::shared_ptr<kit::PlayerItem>& item);

    std::optional<kit::URL> url;
    std::shared_ptr<kit::Asset> loadingAsset;  // the asset of the latest setURL
    kit::WeakRef<AVPlayerDurationDelegate> durationDelegate;
};
