#include "kit/media/AudioSession.h"

#include <array>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"

namespace kit {

AudioSession& AudioSession::sharedInstance() {
    static auto* session = new AudioSession();
    return *session;
}

bool AudioSession::setCategoryError(std::string_view category, MediaError* error) {
    static constexpr std::array<std::string_view, 5> known = {
        AudioSessionCategoryAmbient, AudioSessionCategorySoloAmbient, AudioSessionCategoryPlayback,
        AudioSessionCategoryRecord, AudioSessionCategoryPlayAndRecord};
    for (auto k : known) {
        if (k != category) continue;
        currentCategory = std::string(category);
        return true;
    }
    if (error) *error = MediaError{"NSOSStatusErrorDomain", -50, "The operation couldn't be completed.", ""};
    return false;
}

bool AudioSession::setActiveError(bool value, MediaError*) {
    active = value;
    return true;
}

void AudioSession::addRouteChangeListener(const void* owner, std::function<void(const Value&)> listener) {
    routeListeners.add(owner, std::move(listener));
}

void AudioSession::removeRouteChangeListener(const void* owner) { routeListeners.remove(owner); }

void AudioSession::postInterruptionBegan() {
    dispatchMain([] { sharedInstance().interruption(true, 0); });
}

void AudioSession::postInterruptionEndedWithFlags(unsigned flags) {
    dispatchMain([flags] { sharedInstance().interruption(false, flags); });
}

void AudioSession::postRouteChange(int reason) {
    dispatchMain([reason] { sharedInstance().routeChange(reason); });
}

void AudioSession::interruption(bool began, unsigned flags) {
    Value info = Value::dictionary(
        {{std::string(AudioSessionInterruptionTypeKey),
          Value(began ? AudioSessionInterruptionTypeBegan : AudioSessionInterruptionTypeEnded)}});
    if (!began) info[AudioSessionInterruptionOptionKey] = Value(flags);
    // Players pause first (they observe this notification), then the delegate hears of it.
    NotificationCenter::defaultCenter().postNotificationName(std::string(AudioSessionInterruptionNotification), this,
                                                             info);
    if (auto d = sessionDelegate.lock()) {
        if (began)
            d->beginInterruption();
        else
            d->endInterruptionWithFlags(flags);
    }
}

void AudioSession::routeChange(int reason) {
    NotificationCenter::defaultCenter().postNotificationName(
        std::string(AudioSessionRouteChangeNotification), this,
        Value::dictionary({{std::string(AudioSessionRouteChangeReasonKey), Value(reason)}}));
    routeListeners.notify(
        Value::dictionary({{std::string(AudioSessionRouteChangeReasonListenerKey), Value(reason)}}));
}

void AudioSession::reset() {
    currentCategory = std::string(AudioSessionCategorySoloAmbient);
    active = false;
    sessionDelegate.reset();
    routeListeners = {};
}

}  // namespace kit
