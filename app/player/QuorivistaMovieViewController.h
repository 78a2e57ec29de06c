#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/MediaPlayer.h"
#include "kit/foundation/URL.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Slider;
class View;
}  // namespace kit

// The engine player screen: what its hand-over sets and what the application delegate uses of
// it around the life cycle. Playback itself (the engine player's set-up, the play queue, the HUD)
// comes with the player screen.
class QuorivistaMovieViewController : public kit::ViewController {
public:
    QuorivistaMovieViewController();

    // Hand-over.
    void setUrl(std::optional<kit::URL> u) { urlValue = std::move(u); }
    const std::optional<kit::URL>& url() const { return urlValue; }
    void setFilePath(std::optional<std::string> p) { path = std::move(p); }
    const std::optional<std::string>& filePath() const { return path; }
    // A URL of another program, opened when this screen leaves the navigation stack.
    void setAppCallBack(std::optional<std::string> c) { callBack = std::move(c); }
    const std::optional<std::string>& appCallBack() const { return callBack; }
    void setIsBrowserFile(bool b) { browserFile = b; }
    bool isBrowserFile() const { return browserFile; }

    // The engine player of the item (none until playback starts).
    std::unique_ptr<engine::MediaPlayer> _mediaPlayer;
    // Gives the engine player its picture again (after the app was in the background).
    void setMediaPlayerDrawable();
    bool inRemoteCtrl() const { return remoteCtrl; }
    void setInRemoteCtrl(bool r) { remoteCtrl = r; }
    // Whole seconds: -1 keeps the countdown, 0 cancels it, any other value starts it.
    void setupSleepTimerSecond(int seconds);
    int sleepTimerSecond() const { return sleepSeconds; }

    std::shared_ptr<kit::Slider> positionSlider;
    std::shared_ptr<kit::View> topView, filenameView, sleepTimerView;

    void viewDidDisappear(bool animated) override;
    std::string className() const override { return "QuorivistaMovieViewController"; }

private:
    std::optional<kit::URL> urlValue;
    std::optional<std::string> path, callBack;
    bool browserFile = false;
    bool remoteCtrl = false;
    int sleepSeconds = 0;
    std::shared_ptr<kit::VideoFrameSink> drawable;
};
