#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/player/PlayerHUD.h"
#include "kit/ui/Responder.h"

namespace kit {
class SwipeGestureRecognizer;
class TapGestureRecognizer;
class View;
}  // namespace kit

// The twelve gestures on the video of both player screens and the quick actions the settings
// bind to them. The screens supply the actions; the mapping of gestures to settings keys, the
// defaults written for missing keys, the switch that disables gestures and the dispatch by
// action name live here once.
class PlayerGestures : public PlayerHUD {
public:
    // The settings key of a tap or swipe; nothing for a combination that has none.
    static std::optional<std::string_view> keyForTap(int touches, int taps);
    static std::optional<std::string_view> keyForSwipe(int touches, unsigned direction);
    // The action bound to a key; a missing key gets its default written first.
    static std::string actionForKey(std::string_view key);

    // The recognisers on the movie view: taps of one finger (one and two taps), two and three
    // fingers, and swipes of one and two fingers in the four directions. None waits for another,
    // so a double tap also delivers the single tap.
    void addGestureRecognizers(kit::View& movieView);
    void handleTapFrom(kit::TapGestureRecognizer* recognizer);
    void handleSwipeFrom(kit::SwipeGestureRecognizer* recognizer);
    void gesturesDone(const std::string& action);

    bool enableGesturesOrNot = true;

    // The actions. Those a screen does not have show nothing and change nothing.
    virtual void toggleFullscreenNormalscreen() = 0;
    virtual void togglePlayOrPause() = 0;
    virtual void goNext() = 0;
    virtual void goPrevious() = 0;
    virtual void goForward() = 0;
    virtual void goBackward() = 0;
    virtual void SwitchAudioTrackRewind() = 0;
    virtual void SwitchAudioTrackForward() = 0;
    virtual void SwitchSubtitleRewind() = 0;
    virtual void SwitchSubtitleForward() = 0;
    virtual void SwitchAudioChannelsRewind() = 0;
    virtual void SwitchAudioChannelsForward() = 0;
    virtual void IncreasePlaybackSpeed() {}
    virtual void DecreasePlaybackSpeed() {}

    // A remote-control command (headset, media keys, the desktop's controls): play, pause and
    // toggle all toggle; next and previous move; the others are ignored.
    void remoteCommand(kit::EventSubtype subtype);
    // The audio session set for playback and active, before playing again.
    static void activatePlaybackSession();

    // The jump message: "Fast Forward: 60s".
    static std::string jumpMessage(std::string_view actionKey, const std::string& length);
};
