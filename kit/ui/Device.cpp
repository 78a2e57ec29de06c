#include "kit/ui/Device.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <vector>
#include <thread>

#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

namespace kit {

bool interfaceOrientationForDevice(DeviceOrientation d, InterfaceOrientation* out) {
    switch (d) {
        case DeviceOrientation::Portrait: *out = InterfaceOrientation::Portrait; return true;
        case DeviceOrientation::PortraitUpsideDown: *out = InterfaceOrientation::PortraitUpsideDown; return true;
        // Turning the device to the left puts the interface's top on the right, and back.
        case DeviceOrientation::LandscapeLeft: *out = InterfaceOrientation::LandscapeRight; return true;
        case DeviceOrientation::LandscapeRight: *out = InterfaceOrientation::LandscapeLeft; return true;
        default: return false;
    }
}

std::string toString(InterfaceOrientation o) {
    switch (o) {
        case InterfaceOrientation::Portrait: return "portrait";
        case InterfaceOrientation::PortraitUpsideDown: return "portrait upside down";
        case InterfaceOrientation::LandscapeLeft: return "landscape left";
        case InterfaceOrientation::LandscapeRight: return "landscape right";
    }
    return "?";
}

std::string toString(DeviceOrientation o) {
    switch (o) {
        case DeviceOrientation::Portrait: return "portrait";
        case DeviceOrientation::PortraitUpsideDown: return "portrait upside down";
        case DeviceOrientation::LandscapeLeft: return "landscape left";
        case DeviceOrientation::LandscapeRight: return "landscape right";
        case DeviceOrientation::FaceUp: return "face up";
        case DeviceOrientation::FaceDown: return "face down";
        default: return "unknown";
    }
}

Device& Device::currentDevice() {
    static Device d;
    return d;
}

std::string Device::name() const { return g_get_host_name(); }

int Device::compareSystemVersion(std::string_view other) const {
    auto parts = [](std::string_view v) {
        std::vector<long> out;
        while (!v.empty()) {
            auto dot = v.find('.');
            std::string_view p = v.substr(0, dot);
            long n = 0;
            std::from_chars(p.data(), p.data() + p.size(), n);
            out.push_back(n);
            if (dot == std::string_view::npos) break;
            v.remove_prefix(dot + 1);
        }
        return out;
    };
    auto a = parts(version), b = parts(other);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool Device::configure(std::string_view arg) {
    std::string_view kind = arg.substr(0, arg.find(':'));
    UserInterfaceIdiom id;
    Size size;
    if (kind == "phone") {
        id = UserInterfaceIdiom::Phone;
        size = {375, 667};
    } else if (kind == "tablet") {
        id = UserInterfaceIdiom::Pad;
        size = {768, 1024};
    } else {
        return false;
    }
    if (auto colon = arg.find(':'); colon != std::string_view::npos) {
        std::string_view dims = arg.substr(colon + 1);
        auto x = dims.find('x');
        if (x == std::string_view::npos) return false;
        double w = 0, h = 0;
        auto r1 = std::from_chars(dims.data(), dims.data() + x, w);
        auto r2 = std::from_chars(dims.data() + x + 1, dims.data() + dims.size(), h);
        if (r1.ec != std::errc() || r2.ec != std::errc() || w < 100 || h < 100 || w > 10000 || h > 10000) return false;
        size = {std::min(w, h), std::max(w, h)};
    }
    configure(id, size);
    return true;
}

void Device::configure(UserInterfaceIdiom id, Size portraitSize, double s) {
    idiom = id;
    screenSize = portraitSize;
    scale = s;
    Screen::mainScreen()->setScale(s);
    for (auto& w : Application::sharedApplication().windows()) w->fitToScreen();
}

void Device::setOrientation(DeviceOrientation o) {
    if (o == current) return;
    current = o;
    NotificationCenter::defaultCenter().postNotificationName(DeviceOrientationDidChangeNotification, this);
    Application::sharedApplication().attemptRotationToDeviceOrientation();
}

int Device::processorCount() const {
    if (cpus > 0) return cpus;
    unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

void Device::reset() {
    current = DeviceOrientation::Portrait;
    version = "9.0";
    generating = 0;
    cpus = 0;
}

}  // namespace kit
