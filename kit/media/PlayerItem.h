#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "kit/media/Asset.h"
#include "kit/media/MediaError.h"
#include "kit/media/MediaTime.h"
#include "kit/media/ObserverList.h"

namespace kit {

class Player;

// Posted on the main thread with the item as object when it has played to its end.
inline constexpr std::string_view PlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
// Posted when an item that was playing fails; user info "error" (MediaError::userInfo()).
inline constexpr std::string_view PlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";

// One medium as a player plays it (the phone's AVPlayerItem). Its status becomes ReadyToPlay once
// a player has opened it and its first picture or sound is ready, or Failed with an error.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    enum class Status { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

    static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<Asset> asset);
    static std::shared_ptr<PlayerItem> playerItemWithURL(const URL& url);

    const std::shared_ptr<Asset>& asset() const { return itemAsset; }
    Status status() const { return itemStatus; }
    const std::optional<MediaError>& error() const { return itemError; }
    // Indefinite until the item is ready (and for live streams).
    MediaTime duration() const;
    // Where its player is in it.
    MediaTime currentTime() const;

    // Observation of "status" on the main thread; with `initial`, the observer is called with the
    // present status at once.
    void addStatusObserver(const void* owner, std::function<void(Status)> fn, bool initial);
    void removeStatusObserver(const void* owner);

private:
    explicit PlayerItem(std::shared_ptr<Asset> asset) : itemAsset(std::move(asset)) {}
    void setStatus(Status status, std::optional<MediaError> error = std::nullopt);
    friend class Player;

    std::shared_ptr<Asset> itemAsset;
    Status itemStatus = Status::Unknown;
    std::optional<MediaError> itemError;
    MediaTime knownDuration = MediaTime::indefinite();
    std::weak_ptr<Player> player;
    ObserverList<Status> statusObservers;
};

}  // namespace kit
