#pragma once
#include <string>
#include <string_view>

#include "kit/ui/Geometry.h"
#include "kit/ui/Object.h"

namespace kit {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// Numbers as the phone toolkit has them (the app compares them: landscape-right is 3 for an
// interface orientation and 4 for a device orientation).
enum class DeviceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3,
                               LandscapeRight = 4, FaceUp = 5, FaceDown = 6 };
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };

enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1u << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    InterfaceOrientationMaskLandscapeRight = 1u << 3,
    InterfaceOrientationMaskLandscapeLeft = 1u << 4,
    InterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
    InterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
    InterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

inline unsigned maskFor(InterfaceOrientation o) { return 1u << unsigned(o); }
inline bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
inline bool isPortrait(InterfaceOrientation o) { return !isLandscape(o); }
inline bool isLandscape(DeviceOrientation o) {
    return o == DeviceOrientation::LandscapeLeft || o == DeviceOrientation::LandscapeRight;
}
// The interface orientation a device orientation asks for (none for face up/down and unknown).
bool interfaceOrientationForDevice(DeviceOrientation d, InterfaceOrientation* out);
std::string toString(InterfaceOrientation o);
std::string toString(DeviceOrientation o);

inline constexpr const char* DeviceOrientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

// The device the app runs on: its idiom and screen size come from `--device` (phone or tablet,
// optionally with a size: "phone:414x736"); the system version answers the app's version tests
// ("9.0" unless a test sets another). Its orientation setter turns the interface where the top
// screen allows it.
class Device : public virtual Object {
public:
    static Device& currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const { return idiom; }
    std::string model() const { return idiom == UserInterfaceIdiom::Pad ? "iPad" : "iPhone"; }
    std::string localizedModel() const { return model(); }
    std::string name() const;  // the machine's host name
    std::string systemName() const { return "iOS"; }
    const std::string& systemVersion() const { return version; }
    void setSystemVersion(std::string v) { version = std::move(v); }
    // Numeric comparison of the system version with another ("6.0", "4.3"): <0, 0, >0.
    int compareSystemVersion(std::string_view other) const;
    bool systemVersionAtLeast(std::string_view other) const { return compareSystemVersion(other) >= 0; }

    // "phone", "tablet", "phone:WxH", "tablet:WxH"; false for anything else.
    bool configure(std::string_view deviceArgument);
    void configure(UserInterfaceIdiom idiom, Size portraitSize, double scale = 2);
    Size portraitScreenSize() const { return screenSize; }
    double screenScale() const { return scale; }

    DeviceOrientation orientation() const { return current; }
    void setOrientation(DeviceOrientation o);
    void beginGeneratingDeviceOrientationNotifications() { ++generating; }
    void endGeneratingDeviceOrientationNotifications() {
        if (generating > 0) --generating;
    }
    bool isGeneratingDeviceOrientationNotifications() const { return generating > 0; }

    // The processor count the app asks for ("hw.ncpu"); settable for tests.
    int processorCount() const;
    void setProcessorCount(int n) { cpus = n; }

    void reset();

private:
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Pad;
    Size screenSize{768, 1024};
    double scale = 2;
    std::string version = "9.0";
    DeviceOrientation current = DeviceOrientation::Portrait;
    int generating = 0;
    int cpus = 0;
};

// The current idiom (UI_USER_INTERFACE_IDIOM()).
inline UserInterfaceIdiom userInterfaceIdiom() { return Device::currentDevice().userInterfaceIdiom(); }
inline bool isPad() { return userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

}  // namespace kit
