#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

#include "kit/ui/Geometry.h"
#include "kit/ui/Object.h"
#include "kit/ui/VideoFrameSink.h"

namespace kit {
class View;
class VideoView;
class Window;
}  // namespace kit

namespace kit::gtk {

// Turns the model's view tree into GTK render nodes: each view's transform, alpha, background,
// corner radius, clipping and border become the matching snapshot operations, the content a
// view draws itself becomes a cairo node drawn by its own drawRect, video frames become
// textures placed by the view's content mode, and native widgets (web views) are placed where
// their view is.
class Renderer {
public:
    // For a view that a native widget shows: the widget is snapshotted instead of the view's
    // content (its subviews are not drawn), with the view's transform to the window.
    using NativeChild = std::function<GtkWidget*(View& view)>;

    explicit Renderer(GtkWidget* canvas) : canvas(canvas) {}
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void setNativeChild(NativeChild f) { native = std::move(f); }
    // The window, or an empty white screen of that size when there is none.
    void render(GtkSnapshot* snapshot, Window* window, Size size);

private:
    void renderView(GtkSnapshot* s, View& v, const AffineTransform& toWindow);
    void renderVideo(GtkSnapshot* s, VideoView& v);

    struct VideoTexture {
        std::weak_ptr<void> owner;
        std::shared_ptr<const VideoFrame> frame;
        GdkTexture* texture = nullptr;
        bool used = false;
    };
    GtkWidget* canvas;
    NativeChild native;
    Point origin;  // of the window's bounds, at the canvas's top left
    std::map<const VideoView*, VideoTexture> textures;
};

}  // namespace kit::gtk
