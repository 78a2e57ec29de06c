#include "app/player/PlayerHUD.h"

#include "app/player/OvelPopupWindow.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/foundation/Value.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"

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
