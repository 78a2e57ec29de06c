#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/Geometry.h"
#include "kit/ui/Object.h"

namespace kit {

struct ScreenMode {
    Size size;  // pixels
    double pixelAspectRatio = 1;
    bool operator==(const ScreenMode&) const = default;
};

inline constexpr const char* ScreenDidConnectNotification = "ScreenDidConnectNotification";
inline constexpr const char* ScreenDidDisconnectNotification = "ScreenDidDisconnectNotification";
inline constexpr const char* ScreenModeDidChangeNotification = "ScreenModeDidChangeNotification";

// A display: the main screen (the device's, sized by `--device`) and external screens for TV-out,
// which the presenter or a test connects with their modes. Connecting and disconnecting post
// the notifications above with the screen as object.
class Screen : public virtual Object {
public:
    static std::shared_ptr<Screen> mainScreen();
    // The main screen first, then the external screens in the order they were connected.
    static std::vector<std::shared_ptr<Screen>> screens();
    static std::shared_ptr<Screen> connectExternalScreen(std::vector<ScreenMode> modes);
    static void disconnectExternalScreen(const std::shared_ptr<Screen>& screen);
    static void disconnectAllExternalScreens();

    bool isMain() const { return main; }
    // In points. The main screen's bounds follow the interface orientation from system version
    // 8.0 on and stay portrait before, as on the phone.
    Rect bounds() const;
    Rect applicationFrame() const;  // bounds less the status bar when shown
    double scale() const { return pixelScale; }
    void setScale(double s) { pixelScale = s; }
    double brightness() const { return bright; }
    void setBrightness(double b) { bright = b; }

    const std::vector<ScreenMode>& availableModes() const { return modes; }
    std::optional<ScreenMode> currentMode() const { return mode; }
    void setCurrentMode(const ScreenMode& m);
    std::optional<ScreenMode> preferredMode() const { return modes.empty() ? std::nullopt : std::optional(modes.front()); }

private:
    bool main = false;
    double pixelScale = 1;
    double bright = 0.5;
    std::vector<ScreenMode> modes;
    std::optional<ScreenMode> mode;
};

}  // namespace kit
