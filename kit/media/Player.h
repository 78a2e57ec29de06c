#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "kit/media/MediaTime.h"
#include "kit/media/ObserverList.h"
#include "kit/media/PlayerItem.h"

namespace kit {

class PlayerLayer;

// Plays one item at a time (the phone's AVPlayer) through a GStreamer playbin whose pictures go
// to the player's layers, cropped, scaled and converted in the pipeline to what the largest
// layer shows, and whose sound goes to the audio sink. Everything here is called and
// calls back on the main thread; GStreamer's messages are brought there with dispatchMain.
// Only the pictures leave from GStreamer's threads, straight to the layers' frame sinks.
class Player : public std::enable_shared_from_this<Player> {
public:
    struct TimeObserverToken;
    using TimeObserver = std::shared_ptr<TimeObserverToken>;

    static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
    static std::shared_ptr<Player> playerWithURL(const URL& url);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    std::shared_ptr<PlayerItem> currentItem() const;
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

    // The rate asked for: 0 paused, 1 normal; it takes effect once the item is ready. At the
    // end of an item the rate returns to 0.
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    float rate() const;
    void setRate(float rate);

    MediaTime currentTime() const;
    // A seek with the default tolerance lands on the nearest key frame; with finite tolerances it
    // is exact. The completion (main thread) gets false when another seek or a new item
    // replaced this one before it finished.
    void seekToTime(MediaTime time, std::function<void(bool finished)> completion = {});
    void seekToTimeToleranceBeforeToleranceAfter(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                                                 std::function<void(bool finished)> completion = {});

    // The block runs on the main loop (queue: nullptr, the main queue, the only one there is)
    // while the item plays, and once after each jump (ready, seek, rate change, end), but never
    // sooner than `interval` after its previous run, and never more often than every
    // kMinimumObserverInterval seconds.
    TimeObserver addPeriodicTimeObserverForIntervalQueueUsingBlock(MediaTime interval, const void* queue,
                                                                   std::function<void(MediaTime)> block);
    void removeTimeObserver(const TimeObserver& observer);
    std::size_t timeObserverCount() const;  // observers added and not removed (tests)
    static constexpr double kMinimumObserverInterval = 0.01;

    void setClosedCaptionDisplayEnabled(bool enabled) { closedCaptions = enabled; }
    bool isClosedCaptionDisplayEnabled() const { return closedCaptions; }

    // Observation of "currentItem" on the main thread.
    void addCurrentItemObserver(const void* owner, std::function<void(const std::shared_ptr<PlayerItem>&)> fn,
                                bool initial);
    void removeCurrentItemObserver(const void* owner);

    // The audio sink of players made from now on ("fakesink" for tests without a sound device).
    static void setAudioSinkFactory(std::string factory);

    struct Impl;

private:
    Player();
    void attachLayer(const std::shared_ptr<PlayerLayer>& layer);
    void detachLayer(const PlayerLayer* layer);
    void layerChanged();  // a layer's gravity or bounds
    friend class PlayerLayer;

    std::unique_ptr<Impl> d;
    bool closedCaptions = false;
    ObserverList<const std::shared_ptr<PlayerItem>&> currentItemObservers;
};

}  // namespace kit
