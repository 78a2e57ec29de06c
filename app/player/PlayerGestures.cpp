#include "app/player/PlayerGestures.h"

#include <array>
#include <utility>

#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/View.h"

namespace {

struct GestureDefault {
    std::string_view key;
    std::string_view action;
};

// The players' own defaults; the settings table's default wins where it has one, so a key
// reads the same whether the settings screen or a gesture writes it first.
constexpr std::array<GestureDefault, 12> kDefaults{{
    {settings::k1FingerTap, "Show/Hide Menu"},
    {settings::k1FingerDoubleTap, "Change Display Size"},
    {settings::k2FingerTap, "None"},
    {settings::k3FingerTap, "None"},
    {settings::k1FingerSwipeLeft, "Switch Audio Track Rewind"},
    {settings::k1FingerSwipeRight, "Switch Audio Track Forward"},
    {settings::k1FingerSwipeUp, "Switch Subtitle Rewind"},
    {settings::k1FingerSwipeDown, "Switch Subtitle Forward"},
    {settings::k2FingerSwipeLeft, "None"},
    {settings::k2FingerSwipeRight, "None"},
    {settings::k2FingerSwipeUp, "None"},
    {settings::k2FingerSwipeDown, "None"},
}};

std::string defaultAction(std::string_view key) {
    if (const auto* row = settings::find(key); row && row->value.isString()) return row->value.str();
    for (const auto& d : kDefaults)
        if (d.key == key) return std::string(d.action);
    return "None";
}

}  // namespace

const std::vector<std::string_view>& PlayerGestures::actionNames() {
    static const std::vector<std::string_view> names{
        "None", "Show/Hide Menu", "Change Display Size", "Pause/Play", "Play Next", "Play Previous",
        "Switch Audio Track Rewind", "Switch Audio Track Forward", "Switch Subtitle Rewind", "Switch Subtitle Forward",
        "Fast Rewind", "Fast Forward", "Enable/Disable Gestures", "Switch Audio Channels Rewind",
        "Switch Audio Channels Forward", "Increase Playback Speed", "Decrease Playback Speed"};
    return names;
}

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
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (auto stored = defaults.stringForKey(key)) return *stored;
    std::string action = defaultAction(key);
    defaults.setObject(key, kit::Value(action));
    return action;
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

std::string PlayerGestures::jumpMessage(std::string_view actionKey, const std::string& length) {
    return kit::text::format("%@: %@s", kit::localized(actionKey), length);
}
