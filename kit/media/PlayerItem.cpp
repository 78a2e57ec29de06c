#include "kit/media/PlayerItem.h"

#include "kit/media/Player.h"

namespace kit {

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<Asset> asset) {
    if (!asset) return nullptr;
    return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithURL(const URL& url) {
    return playerItemWithAsset(Asset::URLAssetWithURL(url));
}

MediaTime PlayerItem::duration() const {
    return itemStatus == Status::ReadyToPlay ? knownDuration : MediaTime::indefinite();
}

MediaTime PlayerItem::currentTime() const {
    auto p = player.lock();
    if (!p || p->currentItem().get() != this) return MediaTime::zero();
    return p->currentTime();
}

void PlayerItem::addStatusObserver(const void* owner, std::function<void(Status)> fn, bool initial) {
    if (initial) fn(itemStatus);
    statusObservers.add(owner, std::move(fn));
}

void PlayerItem::removeStatusObserver(const void* owner) { statusObservers.remove(owner); }

void PlayerItem::setStatus(Status status, std::optional<MediaError> error) {
    if (status == itemStatus) return;
    itemStatus = status;
    itemError = std::move(error);
    auto self = shared_from_this();  // an observer may drop the last other reference
    statusObservers.notify(status);
}

}  // namespace kit
