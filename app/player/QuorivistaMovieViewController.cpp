#include "app/player/QuorivistaMovieViewController.h"

#include "kit/ui/Application.h"
#include "kit/ui/Slider.h"
#include "kit/ui/View.h"

QuorivistaMovieViewController::QuorivistaMovieViewController()
    : positionSlider(std::make_shared<kit::Slider>()),
      topView(std::make_shared<kit::View>()),
      filenameView(std::make_shared<kit::View>()),
      sleepTimerView(std::make_shared<kit::View>()) {}

void QuorivistaMovieViewController::setMediaPlayerDrawable() {
    if (_mediaPlayer) _mediaPlayer->setDrawable(drawable);
}

void QuorivistaMovieViewController::setupSleepTimerSecond(int seconds) {
    if (seconds != -1) sleepSeconds = seconds;
}

void QuorivistaMovieViewController::viewDidDisappear(bool animated) {
    kit::ViewController::viewDidDisappear(animated);
    if (isMovingFromParentViewController() && callBack) {
        auto target = *callBack;
        callBack.reset();
        kit::Application::sharedApplication().openURL(target);
    }
}
