#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Geometry.h"

namespace kit {
class Window;
}

namespace kit::gtk {

// The desktop's name for the program: its D-Bus name for the single instance and the name of
// its desktop entry (resources/desktop).
inline constexpr const char* kApplicationId = "org.quorivista.Quorivista";

// Shows the screen model in a GTK 4 window and feeds the window's input back into it.
//
// It is the program's one GtkApplication: the first start registers it on the session bus (where
// there is one; without one every start is on its own), and a later start hands its URLs and
// files to the first one (`handOver`), which gives them to the application delegate as opened
// URLs. It shows the application's key window at the device's size in points and follows it
// (rotation resizes the window), redraws when the model says it changed, and turns clicks,
// drags, the wheel, long presses, keys and typed text into the model's taps, gestures and text
// entry. Hiding or minimising the window moves the application to the background; showing it
// again brings it back. Everything runs on the main loop of kit::RunLoop.
class Presenter {
public:
    // Whether GTK can open a display here; GTK is initialised when it can.
    static bool displayAvailable();

    // A presenter that is not `unique` never hands over to another instance (a screenshot run).
    explicit Presenter(bool unique = true, std::string applicationId = kApplicationId);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Registers this process as the program's instance; false when another instance already
    // runs (then hand the arguments over and end).
    bool registerInstance();
    bool isRemote() const;
    // A later start: passes the URLs or file paths to the running instance, or asks it to come
    // to the front when there are none.
    void handOver(const std::vector<std::string>& arguments);
    // The first start's own arguments go to the delegate the same way, on the main loop.
    void open(const std::vector<std::string>& arguments);

    // Opens the window with the application's key window (an empty screen until there is one)
    // and follows the key window from then on.
    void show();
    void present();  // to the front (a later start without arguments)

    // Renders the shown window through GTK's own snapshot into a PNG, at the monitor's scale.
    bool screenshot(const std::string& pngPath);
    // Calls `done` once the window has been drawn and nothing changed for `quietSeconds` (or when
    // `timeoutSeconds` have passed).
    void whenSettled(double quietSeconds, double timeoutSeconds, std::function<void()> done);

    // The monitor's scale factor (device pixels per point); `handler` hears of it when the window
    // is first shown and whenever it changes.
    int scaleFactor() const;
    void setScaleHandler(std::function<void(int)> handler);
    // The window's close button.
    void setCloseHandler(std::function<void()> handler);

    // The window being hidden or shown (what the desktop does when it is minimised and restored).
    void setWindowShown(bool shown);
    bool isWindowShown() const;
    // The X11 window of the shown window (0 on other displays), and how many frames have been
    // drawn: for tests that drive it with real input.
    unsigned long nativeWindowId() const;
    // Where a point of the model's window lies in that native window.
    Point nativePointFor(Point windowPoint) const;
    std::uint64_t framesDrawn() const;
    // How many of those drew the window's views again, not only its videos' new frames.
    std::uint64_t windowPaints() const;
    kit::Window* shownWindow() const;
    // The desktop's other monitors are the model's external screens (TV-out): the monitor of
    // each model window shown full screen on one, and the frames drawn there (tests).
    std::vector<Rect> externalWindowMonitors() const;
    std::uint64_t externalFramesDrawn() const;
    // Tests: monitors at these places of the desktop (the device's first), instead of the
    // desktop's own. After show().
    void useMonitors(const std::vector<Rect>& geometries);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The URL a command-line argument stands for: URLs stay as written; a path becomes the file URL
// of its absolute path.
std::string urlForArgument(const std::string& argument);

}  // namespace kit::gtk
