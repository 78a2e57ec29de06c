#include "kit/ui/Screen.h"

#include <algorithm>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"

namespace kit {

namespace {
std::vector<std::shared_ptr<Screen>>& externals() {
    static std::vector<std::shared_ptr<Screen>> list;
    return list;
}
}  // namespace

std::shared_ptr<Screen> Screen::mainScreen() {
    static std::shared_ptr<Screen> s = [] {
        auto m = std::make_shared<Screen>();
        m->main = true;
        m->pixelScale = 2;
        return m;
    }();
    return s;
}

std::vector<std::shared_ptr<Screen>> Screen::screens() {
    std::vector<std::shared_ptr<Screen>> all{mainScreen()};
    all.insert(all.end(), externals().begin(), externals().end());
    return all;
}

std::shared_ptr<Screen> Screen::connectExternalScreen(std::vector<ScreenMode> modes) {
    auto s = std::make_shared<Screen>();
    s->modes = std::move(modes);
    if (!s->modes.empty()) s->mode = s->modes.front();
    externals().push_back(s);
    NotificationCenter::defaultCenter().postNotificationName(ScreenDidConnectNotification, s.get());
    return s;
}

void Screen::disconnectExternalScreen(const std::shared_ptr<Screen>& screen) {
    auto& list = externals();
    auto it = std::find(list.begin(), list.end(), screen);
    if (it == list.end()) return;
    list.erase(it);
    NotificationCenter::defaultCenter().postNotificationName(ScreenDidDisconnectNotification, screen.get());
}

void Screen::disconnectAllExternalScreens() {
    while (!externals().empty()) disconnectExternalScreen(externals().back());
}

Rect Screen::bounds() const {
    if (!main) {
        if (!mode) return {};
        return Rect(0, 0, mode->size.width / pixelScale, mode->size.height / pixelScale);
    }
    Size s = Device::currentDevice().portraitScreenSize();
    if (Device::currentDevice().systemVersionAtLeast("8.0") &&
        isLandscape(Application::sharedApplication().statusBarOrientation()))
        std::swap(s.width, s.height);
    return Rect(0, 0, s.width, s.height);
}

Rect Screen::applicationFrame() const {
    Rect b = bounds();
    if (!main || Application::sharedApplication().isStatusBarHidden()) return b;
    return Rect(0, 20, b.width(), b.height() - 20);
}

void Screen::setCurrentMode(const ScreenMode& m) {
    if (mode == m) return;
    mode = m;
    NotificationCenter::defaultCenter().postNotificationName(ScreenModeDidChangeNotification, this);
}

}  // namespace kit
