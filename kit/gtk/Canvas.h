#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "kit/gtk/Render.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Object.h"

namespace kit {
class Window;
class View;
}  // namespace kit

namespace kit::gtk {

class PointerInput;
class KeyInput;

// The widget that shows one model window: its size is the window's size in points, it draws the
// window's tree (Renderer) and hands pointer, wheel and key input to the window (PointerInput,
// KeyInput). The WebKit views of the window's web views are its child widgets.
class Canvas {
public:
    Canvas();
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    GtkWidget* widget() const { return area; }
    // Follows that window (its redraw handler is ours while it is shown).
    void setWindow(Window* window);
    Window* window() const { return shown.get(); }
    Size size() const;
    Renderer& renderer() { return painter; }

    // The model changed: draw again (and resize when the window's size changed).
    void modelChanged();
    // Only a video has a new frame: draw again, the rest of the window as it was.
    void videoChanged();
    std::uint64_t framesDrawn() const { return frames; }
    std::uint64_t lastChange() const { return changes; }

    // GtkWidget virtual functions of the widget class.
    void snapshot(GtkSnapshot* s);
    void measure(GtkOrientation orientation, int* minimum, int* natural);
    void sizeAllocate(int width, int height, int baseline);
    // The point in the window's coordinates of a point in the widget.
    Point toWindow(double x, double y) const;

private:
    GtkWidget* area = nullptr;
    WeakRef<Window> shown;
    Renderer painter;
    Size laidOut;
    std::uint64_t frames = 0;
    std::uint64_t changes = 0;
    std::unique_ptr<PointerInput> pointer;
    std::unique_ptr<KeyInput> keys;
};

}  // namespace kit::gtk
