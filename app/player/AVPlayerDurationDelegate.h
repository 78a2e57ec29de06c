#pragma once
#include "kit/ui/Object.h"

// What the second player's media side (VideoPlayerViewController) tells its screen. Called on
// the main thread.
class AVPlayerDurationDelegate : public virtual kit::Object {
public:
    virtual void setAVPlayerDuration(double seconds) = 0;
    virtual void removePlayerTimeObserver() = 0;
    virtual void setIsPlaying(bool playing) = 0;
    // The medium is not one the framework plays: the loading of its keys failed with a reason,
    // or its item failed.
    virtual void playInAnotherPlayerDelay() = 0;
    virtual void playInAnotherPlayerToHandleError() = 0;
};
