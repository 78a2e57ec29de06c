#include "app/player/VideoPlayerViewController.h"

#include "kit/foundation/RunLoop.h"

const std::vector<std::string>& VideoPlayerViewController::assetKeys() {
    static const std::vector<std::string> keys{"tracks", "playable",
                                               "availableMediaCharacteristicsWithMediaSelectionOptions"};
    return keys;
}

VideoPlayerViewController::VideoPlayerViewController() = default;

VideoPlayerViewController::~VideoPlayerViewController() {
    if (loadingAsset) loadingAsset->cancelLoading();
    if (playerItem) playerItem->removeStatusObserver(this);
    if (player) {
        player->removeCurrentItemObserver(this);
        player->pause();
    }
    if (playerView) playerView->setPlayer(nullptr);
}

void VideoPlayerViewController::loadView() {
    playerView = std::make_shared<VideoPlayerView>(kit::Rect{0, 0, 320, 480});
    setView(playerView);
}

void VideoPlayerViewController::viewDidUnload() {
    playerView.reset();
    url.reset();
    if (playerItem) playerItem->removeStatusObserver(this);
    playerItem.reset();
}

void VideoPlayerViewController::setURL(const kit::URL& location) {
    url = location;
    auto asset = kit::Asset::URLAssetWithURL(location);
    loadingAsset = asset;
    const auto& keys = assetKeys();
    // The completion runs on the framework's loading thread: it only reads the status of the
    // first key and moves on to the main thread. A screen that is gone, or that has opened
    // another location since, hears nothing of this one.
    asset->loadValuesAsynchronouslyForKeysCompletionHandler(
        keys, [weak = kit::weak(this), weakAsset = std::weak_ptr<kit::Asset>(asset), keys] {
            auto asset = weakAsset.lock();
            if (!asset) return;
            kit::MediaError error;
            asset->statusOfValueForKeyError(keys.front(), &error);
            const bool handOff = error.hasFailureReason();
            kit::dispatchMain([weak, asset, keys, handOff] {
                auto self = weak.lock();
                if (!self || self->loadingAsset != asset) return;
                self->loadingAsset.reset();
                if (handOff) {
                    if (auto* d = self->delegate()) d->playInAnotherPlayerDelay();
                    return;
                }
                self->prepareToPlayAssetWithKeys(asset, keys);
            });
        });
}

void VideoPlayerViewController::prepareToPlayAssetWithKeys(const std::shared_ptr<kit::Asset>& asset,
                                                           const std::vector<std::string>& keys) {
    for (const auto& key : keys)
        if (asset->statusOfValueForKeyError(key, nullptr) == kit::Asset::KeyValueStatus::Failed) return;

    // The item before still observed (one that never became ready) is not this screen's any more.
    if (playerItem) playerItem->removeStatusObserver(this);
    playerItem = kit::PlayerItem::playerItemWithAsset(asset);
    if (auto* d = delegate()) d->setAVPlayerDuration(asset->duration().seconds());
    auto item = playerItem;
    item->addStatusObserver(
        this, [weak = kit::WeakRef<VideoPlayerViewController>(this)](kit::PlayerItem::Status s) {
            if (auto* self = weak.get()) self->observeStatus(s);
        },
        /*initial=*/true);
    if (!player) {
        player = kit::Player::playerWithPlayerItem(item);
        player->addCurrentItemObserver(
            this, [weak = kit::WeakRef<VideoPlayerViewController>(this)](const std::shared_ptr<kit::PlayerItem>& current) {
                if (auto* self = weak.get()) self->observeCurrentItem(current);
            },
            /*initial=*/true);
    }
    player->setClosedCaptionDisplayEnabled(true);
    if (player->currentItem() != item) player->replaceCurrentItemWithPlayerItem(item);
}

void VideoPlayerViewController::observeStatus(kit::PlayerItem::Status status) {
    switch (status) {
    case kit::PlayerItem::Status::ReadyToPlay:
        if (player) player->play();
        if (auto* d = delegate()) d->setIsPlaying(true);
        if (playerItem) playerItem->removeStatusObserver(this);
        break;
    case kit::PlayerItem::Status::Failed:
        if (auto* d = delegate()) d->playInAnotherPlayerToHandleError();
        break;
    case kit::PlayerItem::Status::Unknown:
        if (auto* d = delegate()) d->removePlayerTimeObserver();
        break;
    }
}

void VideoPlayerViewController::observeCurrentItem(const std::shared_ptr<kit::PlayerItem>& current) {
    if (!current) return;
    view();  // the player view is made with the view
    if (!playerView) return;
    playerView->setPlayer(player);
    playerView->setVideoFillMode(kit::PlayerLayer::VideoGravity::ResizeAspect);
}
