#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"
#include "kit/media/MediaError.h"
#include "kit/media/ObserverList.h"

namespace kit {

inline constexpr std::string_view AudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr std::string_view AudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline constexpr std::string_view AudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr std::string_view AudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline constexpr std::string_view AudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// Posted on the main thread. Interruption user info: AudioSessionInterruptionTypeKey (1 began,
// 0 ended) and, when it ended, AudioSessionInterruptionOptionKey (the flags).
inline constexpr std::string_view AudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr std::string_view AudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline constexpr std::string_view AudioSessionInterruptionOptionKey = "AVAudioSessionInterruptionOptionKey";
inline constexpr int AudioSessionInterruptionTypeBegan = 1;
inline constexpr int AudioSessionInterruptionTypeEnded = 0;
// Route changes: user info AudioSessionRouteChangeReasonKey.
inline constexpr std::string_view AudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr std::string_view AudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
// The route-change listeners' dictionary key (the older C interface), with the same reasons:
// 1 a new device became available, 2 the old device became unavailable, others.
inline constexpr std::string_view AudioSessionRouteChangeReasonListenerKey = "OutputDeviceDidChange_Reason";
inline constexpr int AudioSessionRouteChangeReasonNewDeviceAvailable = 1;
inline constexpr int AudioSessionRouteChangeReasonOldDeviceUnavailable = 2;

class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruptionWithFlags(unsigned /*flags*/) {}
};

// The app's audio session (the phone's AVAudioSession and its C interface): the category, whether
// it is active, and the interruptions and route changes the system reports. While an interruption
// lasts, every player is paused, as the phone's system does. This desktop has no telephone and no
// headset events of its own: the system's events come in through the post... calls (tests inject
// them there). Main thread only; the post... calls may come from any thread.
class AudioSession {
public:
    static AudioSession& sharedInstance();

    // An unknown category is refused with an error and changes nothing.
    bool setCategoryError(std::string_view category, MediaError* error);
    const std::string& category() const { return currentCategory; }
    bool setActiveError(bool active, MediaError* error);
    bool isActive() const { return active; }

    // The delegate gets the interruptions (not owned; a delegate that is gone is not called).
    void setDelegate(std::weak_ptr<AudioSessionDelegate> delegate) { sessionDelegate = std::move(delegate); }
    std::shared_ptr<AudioSessionDelegate> delegate() const { return sessionDelegate.lock(); }

    // Route-change listeners get a dictionary with "OutputDeviceDidChange_Reason".
    void addRouteChangeListener(const void* owner, std::function<void(const Value&)> listener);
    void removeRouteChangeListener(const void* owner);

    // The system's events.
    void postInterruptionBegan();
    void postInterruptionEndedWithFlags(unsigned flags);
    void postRouteChange(int reason);

    // Back to the state of a fresh process (tests).
    void reset();

private:
    AudioSession() = default;
    void interruption(bool began, unsigned flags);
    void routeChange(int reason);

    std::string currentCategory{AudioSessionCategorySoloAmbient};
    bool active = false;
    std::weak_ptr<AudioSessionDelegate> sessionDelegate;
    ObserverList<const Value&> routeListeners;
};

}  // namespace kit
