#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ui/Object.h"

class OvelPopupWindow;
struct AudioMetadata;
namespace kit {
class AnimationDelegate;
class ImageView;
class Label;
class TapGestureRecognizer;
class TextView;
class URL;
class View;
}  // namespace kit

// What both player screens share of their on-screen controls: whether the HUD shows, its
// auto-hide after "HUDDisappearTime" seconds and the one-line message label. The screens show
// and hide their own views (setHudVisibility) and call back into this for the timing.
//
// The HUD's delayed calls (the auto-hide and the message label's removal) carry keys of their
// own, so re-arming the auto-hide cancels only them, never the screen's other pending calls
// (a hand-off to the other player, the audio check, a stored delay being applied).
class PlayerHUD : public virtual kit::Object {
public:
    ~PlayerHUD() override;

    bool hudVisibility = true;
    bool DisplayFlag = false;
    // Whole seconds as text, or "Never".
    std::string HUDDisappearTimeLength = "7";
    std::shared_ptr<kit::Label> TrackInfoView;

    // The auto-hide delay of the settings: "Default" or a missing key give "7" (a missing key
    // is written as "Default"); any other stored text is used as it is.
    static std::string readHUDDisappearTime();

    virtual void setHudVisibility(bool visible) = 0;

    // The fade both screens make: the views' alpha and the status bar change as one animation
    // with the screen's ids; showing schedules the hide; hiding closes the screen's open popup
    // window (its slot) and the message label and cancels the HUD's calls.
    struct Fade {
        const char* fadeIn;
        const char* fadeOut;
        kit::AnimationDelegate* delegate;
    };
    void fadeHUD(bool visible, const std::vector<std::shared_ptr<kit::View>>& views, const Fade& fade,
                 std::weak_ptr<OvelPopupWindow>& popupSlot, kit::View& screenView);
    void toggleHUDVisibility();
    void autoSetHudHidden();

    // Shows the message for a second; a second message within that second replaces the text.
    void updateTrackInfo(const std::optional<std::string>& text);
    void removeLabel();

    // A HUD action: unless the delay is "Never", the HUD's pending calls are cancelled first and
    // the hide is scheduled again after the action.
    void rearmAutoHide(const std::function<void()>& action);
    // Schedules the hide (showing the HUD does only this).
    void scheduleAutoHide();
    // Cancels the hide and the message label's removal, nothing else of the screen.
    void cancelHUDCalls();
    // Whether a hide is pending (tests).
    bool autoHidePending() const;

    // The localisation key of the scrub speed label for a scrubbing speed.
    static std::string_view scrubSpeedKey(float speed);
    // The scrub panel's two labels: the screen's width in points, 22 high, origins kept.
    static void sizeScrubLabels(kit::Label& speed, kit::Label& help);

    // ---- The artwork and lyrics of an audio item, over the video.
    struct ArtworkPlace {
        kit::View* screen = nullptr;  // the screen's view
        kit::View* movie = nullptr;   // the video, under the artwork
        std::shared_ptr<kit::Label> title, albumName, artist;
    };
    virtual ArtworkPlace artworkPlace() = 0;
    std::shared_ptr<kit::ImageView> artworkView;
    std::shared_ptr<kit::TextView> lyricsView;
    // For file and http addresses: the labels are emptied, the old artwork goes, and the item's
    // title, album, artist, artwork and lyrics are shown once read (off the main thread).
    void readAudioMetadata(const kit::URL& url);
    // The artwork and lyrics go; a reading still under way for an earlier item is not shown.
    void removeArtworkAndLyrics();
    // A tap on the artwork puts the lyrics over it, a tap on the lyrics takes them away; either
    // toggles the HUD.
    void handleArtworkOrLyricsTap(kit::TapGestureRecognizer* recognizer);

    static constexpr const char* kAutoHideKey = "autoSetHudHidden";
    static constexpr const char* kRemoveLabelKey = "removeLabel";

private:
    void showAudioMetadata(AudioMetadata found);
    std::uint64_t metadataGeneration = 0;
};
