#include "app/player/PlayerHUD.h"

#include "app/player/AudioMetadata.h"
#include "app/player/OvelPopupWindow.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"

PlayerHUD::~PlayerHUD() { cancelHUDCalls(); }

std::string PlayerHUD::readHUDDisappearTime() {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    auto stored = defaults.stringForKey(settings::kHUDDisappearTime);
    if (!stored) {
        defaults.setObject(settings::kHUDDisappearTime, kit::Value("Default"));
        return "7";
    }
    return *stored == "Default" ? "7" : *stored;
}

void PlayerHUD::fadeHUD(bool visible, const std::vector<std::shared_ptr<kit::View>>& views, const Fade& fade,
                        std::weak_ptr<OvelPopupWindow>& popupSlot, kit::View& screenView) {
    const bool animate = visible != hudVisibility;
    if (animate) {
        kit::View::beginAnimations(visible ? fade.fadeIn : fade.fadeOut);
        if (fade.delegate) kit::View::setAnimationDelegate(fade.delegate);
    }
    kit::Application::sharedApplication().setStatusBarHidden(!visible, kit::StatusBarAnimation::None);
    for (const auto& v : views)
        if (v) v->setAlpha(visible ? 1 : 0);
    if (visible) {
        scheduleAutoHide();
    } else {
        if (OvelPopupWindow::closeOpenPopupIn(popupSlot, screenView)) popupSlot.reset();
        if (DisplayFlag && TrackInfoView) TrackInfoView->setAlpha(0);
        DisplayFlag = false;
        cancelHUDCalls();
    }
    hudVisibility = visible;
    if (animate) kit::View::commitAnimations();
    screenView.setNeedsLayout();
}

void PlayerHUD::toggleHUDVisibility() { setHudVisibility(!hudVisibility); }

void PlayerHUD::autoSetHudHidden() {
    if (hudVisibility) setHudVisibility(false);
}

void PlayerHUD::updateTrackInfo(const std::optional<std::string>& text) {
    if (!TrackInfoView) return;
    if (!DisplayFlag) {
        TrackInfoView->setAlpha(1);
        DisplayFlag = true;
        kit::performAfterDelayGuarded(lifeToken(), this, kRemoveLabelKey, 1.0, [this] { removeLabel(); });
    }
    if (text) TrackInfoView->setText(*text);
}

void PlayerHUD::removeLabel() {
    if (!DisplayFlag) return;
    if (TrackInfoView) TrackInfoView->setAlpha(0);
    DisplayFlag = false;
}

void PlayerHUD::rearmAutoHide(const std::function<void()>& action) {
    const bool never = HUDDisappearTimeLength == "Never";
    if (!never) cancelHUDCalls();
    action();
    if (!never) scheduleAutoHide();
}

void PlayerHUD::scheduleAutoHide() {
    if (HUDDisappearTimeLength == "Never") return;
    const double seconds = static_cast<double>(kit::Value(HUDDisappearTimeLength).toInteger());
    kit::performAfterDelayGuarded(lifeToken(), this, kAutoHideKey, seconds, [this] { autoSetHudHidden(); });
}

void PlayerHUD::cancelHUDCalls() {
    kit::cancelPreviousPerformRequests(this, kAutoHideKey);
    kit::cancelPreviousPerformRequests(this, kRemoveLabelKey);
}

bool PlayerHUD::autoHidePending() const { return kit::pendingPerformRequests(this, kAutoHideKey) > 0; }

std::string_view PlayerHUD::scrubSpeedKey(float speed) {
    if (speed == 1.0f) return "PLAYBACK_SCRUB_HIGH";
    if (speed == 0.5f) return "PLAYBACK_SCRUB_HALF";
    if (speed == 0.25f) return "PLAYBACK_SCRUB_QUARTER";
    return "PLAYBACK_SCRUB_FINE";
}

void PlayerHUD::sizeScrubLabels(kit::Label& speed, kit::Label& help) {
    const bool landscape = kit::isLandscape(kit::Application::sharedApplication().statusBarOrientation());
    const double width = kit::isPad() ? (landscape ? 1024 : 768) : (landscape ? 480 : 320);
    for (kit::Label* l : {&speed, &help}) {
        auto f = l->frame();
        l->setFrame({f.x(), f.y(), width, 22});
    }
}

// ---------------------------------------------------------------------------------------------
// Artwork and lyrics

void PlayerHUD::removeArtworkAndLyrics() {
    ++metadataGeneration;
    if (artworkView) artworkView->removeFromSuperview();
    if (lyricsView) lyricsView->removeFromSuperview();
    artworkView.reset();
    lyricsView.reset();
}

void PlayerHUD::readAudioMetadata(const kit::URL& url) {
    const std::string text = url.absoluteString();
    if (!kit::text::hasPrefix(text, "file://") && !kit::text::hasPrefix(text, "http://")) return;
    removeArtworkAndLyrics();
    const ArtworkPlace place = artworkPlace();
    for (const auto& l : {place.title, place.albumName, place.artist})
        if (l) {
            l->setText(" ");
            l->setAlpha(1);
        }
    AudioMetadata::load(url, [weak = kit::WeakRef<PlayerHUD>(this), generation = metadataGeneration](AudioMetadata found) {
        auto* self = weak.get();
        if (self && self->metadataGeneration == generation) self->showAudioMetadata(std::move(found));
    });
}

void PlayerHUD::showAudioMetadata(AudioMetadata found) {
    const ArtworkPlace place = artworkPlace();
    if (place.title) place.title->setText(found.title);
    if (place.albumName) place.albumName->setText(found.albumName);
    if (place.artist) place.artist->setText(found.artist);
    if (found.artwork.empty() || !place.screen || !place.movie) return;
    const auto bounds = place.movie->bounds();
    const kit::Point centre{bounds.midX(), bounds.midY()};
    auto image = found.artwork.front();
    artworkView = std::make_shared<kit::ImageView>(image);
    // Phones fill a square; tablets show the picture at its own size.
    const kit::Size size = kit::isPad() ? image->size() : kit::Size{320, 320};
    artworkView->setFrame({0, 0, size.width, size.height});
    artworkView->setContentMode(kit::ViewContentMode::ScaleToFill);
    artworkView->setCenter(centre);
    artworkView->setUserInteractionEnabled(true);
    artworkView->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(this, &PlayerHUD::handleArtworkOrLyricsTap));
    place.screen->insertSubviewAboveSubview(artworkView, place.movie);
    if (found.lyrics.empty()) return;
    const double side = kit::isPad() ? 768 : 320;
    lyricsView = std::make_shared<kit::TextView>(kit::Rect{0, 0, side, side});
    lyricsView->setCenter(centre);
    lyricsView->setText(found.lyrics);
    lyricsView->setEditable(false);
    lyricsView->setFont(kit::Font::boldSystemFontOfSize(18));
    lyricsView->setTextColor(kit::Color::whiteColor());
    lyricsView->setTextAlignment(kit::TextAlignment::Center);
    lyricsView->setAlpha(0.8);
    lyricsView->setBackgroundColor(kit::Color::blackColor());
    lyricsView->setUserInteractionEnabled(true);
    lyricsView->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(this, &PlayerHUD::handleArtworkOrLyricsTap));
}

void PlayerHUD::handleArtworkOrLyricsTap(kit::TapGestureRecognizer* recognizer) {
    kit::View* tapped = recognizer ? recognizer->view() : nullptr;
    const ArtworkPlace place = artworkPlace();
    auto labelsAlpha = [&](double a) {
        if (kit::isPad()) return;  // the phones' labels stand where the lyrics go
        for (const auto& l : {place.title, place.artist, place.albumName})
            if (l) l->setAlpha(a);
    };
    if (tapped && artworkView && tapped == artworkView.get()) {
        if (lyricsView && place.screen) {
            place.screen->insertSubviewAboveSubview(lyricsView, artworkView.get());
            labelsAlpha(0);
        }
    } else if (tapped && lyricsView && tapped == lyricsView.get()) {
        lyricsView->removeFromSuperview();
        labelsAlpha(1);
    }
    toggleHUDVisibility();
}
