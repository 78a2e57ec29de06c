#include "app/player/PlayerGestures.h"

#include <array>
#include <utility>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/AudioSession.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/View.h"

std::optional<std::string_view> PlayerGestures::keyForTap(int touches, int taps) {
    if (touches == 1 && taps == 1) return settings::k1FingerTap;
    if (touches == 1 && taps == 2) return settings::k1FingerDoubleTap;
    if (touches == 2 && taps == 1) return settings::k2FingerTap;
    if (touches == 3 && taps == 1) return settings::k3FingerTap;
    return std::nullopt;
}

std::optional<std::string_view> PlayerGestures::keyForSwipe(int touches, unsigned direction) {
    using namespace settings;
    static const std::pair<unsigned, std::array<std::string_view, 2>> table[] = {
        {kit::SwipeGestureRecognizerDirectionRight, {k1FingerSwipeRight, k2FingerSwipeRight}},
        {kit::SwipeGestureRecognizerDirectionLeft, {k1FingerSwipeLeft, k2FingerSwipeLeft}},
        {kit::SwipeGestureRecognizerDirectionUp, {k1FingerSwipeUp, k2FingerSwipeUp}},
        {kit::SwipeGestureRecognizerDirectionDown, {k1FingerSwipeDown, k2FingerSwipeDown}},
    };
    if (touches != 1 && touches != 2) return std::nullopt;
    for (const auto& [dir, keys] : table)
        if (dir == direction) return keys[static_cast<std::size_t>(touches - 1)];
    return std::nullopt;
}

std::string PlayerGestures::actionForKey(std::string_view key) {
    // The settings table holds the gesture keys' defaults, so the settings screen and the
    // players write the same one, whoever finds the key missing first.
    return settings::stringStoringDefault(key);
}

void PlayerGestures::addGestureRecognizers(kit::View& movieView) {
    for (auto [touches, taps] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 1}}) {
        auto tap = std::make_shared<kit::TapGestureRecognizer>(this, &PlayerGestures::handleTapFrom);
        tap->setNumberOfTouchesRequired(touches);
        tap->setNumberOfTapsRequired(taps);
        movieView.addGestureRecognizer(tap);
    }
    for (int touches : {1, 2})
        for (unsigned dir : {kit::SwipeGestureRecognizerDirectionRight, kit::SwipeGestureRecognizerDirectionLeft,
                             kit::SwipeGestureRecognizerDirectionUp, kit::SwipeGestureRecognizerDirectionDown}) {
            auto swipe = std::make_shared<kit::SwipeGestureRecognizer>(this, &PlayerGestures::handleSwipeFrom);
            swipe->setNumberOfTouchesRequired(touches);
            swipe->setDirection(dir);
            movieView.addGestureRecognizer(swipe);
        }
}

void PlayerGestures::handleTapFrom(kit::TapGestureRecognizer* r) {
    if (!r) return;
    if (auto key = keyForTap(r->numberOfTouchesRequired(), r->numberOfTapsRequired())) gesturesDone(actionForKey(*key));
}

void PlayerGestures::handleSwipeFrom(kit::SwipeGestureRecognizer* r) {
    if (!r) return;
    if (auto key = keyForSwipe(r->numberOfTouchesRequired(), r->direction())) gesturesDone(actionForKey(*key));
}

void PlayerGestures::gesturesDone(const std::string& action) {
    if (action == "Enable/Disable Gestures") {
        updateTrackInfo(kit::text::format("%@", kit::localized(enableGesturesOrNot ? "Disable Gestures" : "Enable Gestures")));
        enableGesturesOrNot = !enableGesturesOrNot;
        return;
    }
    if (!enableGesturesOrNot) {
        updateTrackInfo(kit::localized("Gestures is disabled!"));
        return;
    }
    using Run = void (PlayerGestures::*)();
    static const std::pair<std::string_view, Run> table[] = {
        {"Show/Hide Menu", &PlayerGestures::toggleHUDVisibility},
        {"Change Display Size", &PlayerGestures::toggleFullscreenNormalscreen},
        {"Pause/Play", &PlayerGestures::togglePlayOrPause},
        {"Play Next", &PlayerGestures::goNext},
        {"Play Previous", &PlayerGestures::goPrevious},
        {"Switch Audio Track Rewind", &PlayerGestures::SwitchAudioTrackRewind},
        {"Switch Audio Track Forward", &PlayerGestures::SwitchAudioTrackForward},
        {"Switch Subtitle Rewind", &PlayerGestures::SwitchSubtitleRewind},
        {"Switch Subtitle Forward", &PlayerGestures::SwitchSubtitleForward},
        {"Fast Rewind", &PlayerGestures::goBackward},
        {"Fast Forward", &PlayerGestures::goForward},
        {"Switch Audio Channels Rewind", &PlayerGestures::SwitchAudioChannelsRewind},
        {"Switch Audio Channels Forward", &PlayerGestures::SwitchAudioChannelsForward},
        {"Increase Playback Speed", &PlayerGestures::IncreasePlaybackSpeed},
        {"Decrease Playback Speed", &PlayerGestures::DecreasePlaybackSpeed},
    };
    if (action == "None") {
        updateTrackInfo(kit::localized("None"));
        return;
    }
    for (const auto& [name, run] : table)
        if (name == action) {
            (this->*run)();
            return;
        }
    // An unknown name does nothing.
}

void PlayerGestures::remoteCommand(kit::EventSubtype subtype) {
    switch (subtype) {
        case kit::EventSubtype::RemoteControlPlay:
        case kit::EventSubtype::RemoteControlPause:
        case kit::EventSubtype::RemoteControlTogglePlayPause: togglePlayOrPause(); break;
        case kit::EventSubtype::RemoteControlNextTrack: goNext(); break;
        case kit::EventSubtype::RemoteControlPreviousTrack: goPrevious(); break;
        default: break;
    }
}

void PlayerGestures::activatePlaybackSession() {
    auto& session = kit::AudioSession::sharedInstance();
    session.setCategoryError(kit::AudioSessionCategoryPlayback, nullptr);
    session.setActiveError(true, nullptr);
}

std::string PlayerGestures::jumpMessage(std::string_view actionKey, const std::string& length) {
    return kit::text::format("%@: %@s", kit::localized(actionKey), length);
}
