#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/ui/Color.h"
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
//
// Videos are layers of their own: the window is kept as the nodes painted below, between and
// above its video views, and while nothing but frames changed (`render` with `modelChanged`
// false) those nodes are used again as they are, so a new frame draws only its video (GTK
// compares the nodes and repaints only what differs).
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
    void render(GtkSnapshot* snapshot, Window* window, Size size, bool modelChanged = true);
    // How many times the window's own views were painted (not only their videos).
    std::uint64_t windowPaints() const { return paints; }

private:
    // One step on the way from the window down to a video view, replayed to place its frames.
    struct Step {
        enum Kind { Child, Clip, RoundedClip, Opacity } kind;
        Point center;                // Child: the view's centre in its superview
        AffineTransform transform;   // Child: the view's transform
        Point middle;                // Child: the middle of the view's bounds
        Rect rect;                   // Clip, RoundedClip: the view's bounds
        double value = 0;            // RoundedClip: corner radius; Opacity: alpha
    };
    struct VideoSlot {
        WeakRef<View> view;
        std::vector<Step> path;
    };
    // One pass over the tree paints the part between two videos (`segment`), and the first one
    // also notes where the videos are.
    struct Pass {
        int segment = 0;
        int videosMet = 0;
        bool record = false;
        bool paints() const { return videosMet == segment; }
        std::vector<Step> path;
    };

    // A view's own drawing (the presenter's chrome under it, its content, the chrome over it) as
    // last recorded, used again while the view has not changed: a change of one view repaints
    // only that view.
    enum class Part { ChromeBelow, Content, ChromeAbove };
    struct ContentNode {
        std::weak_ptr<void> owner;
        std::uint64_t generation = 0;
        Rect bounds;
        std::optional<Color> tint;  // inherited from the superviews
        GskRenderNode* node = nullptr;
        bool used = false;
    };
    template <class F>
    void appendContent(GtkSnapshot* s, View& v, Part part, F&& draw);
    void releaseSegments();
    void paintSegments(Window& window, Size size);
    void renderView(GtkSnapshot* s, View& v, const AffineTransform& toWindow, Pass& pass);
    void renderSlot(GtkSnapshot* s, const VideoSlot& slot);
    void renderVideo(GtkSnapshot* s, VideoView& v);

    // A video view's newest frame as GTK draws it: a texture for OpenGL; for cairo (which would
    // convert every texture it draws) a cairo surface over the frame's own pixels, kept with the
    // frame (`VideoFrame::presentation`), as cairo copies a surface that goes while a recording
    // of it lives.
    struct VideoTexture {
        std::weak_ptr<void> owner;
        std::shared_ptr<const VideoFrame> frame;
        GdkTexture* texture = nullptr;
        bool used = false;
    };
    bool drawsWithCairo();
    static cairo_surface_t* surfaceOf(const VideoFrame& frame);
    GtkWidget* canvas;
    NativeChild native;
    Point origin;  // of the window's bounds, at the canvas's top left
    std::map<const VideoView*, VideoTexture> textures;
    int cairoRenderer = -1;  // unknown until the canvas has a renderer

    // The window as last painted: its parts between the videos and where the videos go.
    WeakRef<Window> painted;
    Size paintedSize;
    Point paintedOrigin;
    bool paintedNative = false;  // native widgets draw themselves: never used again as painted
    std::vector<GskRenderNode*> segments;
    std::map<std::pair<const View*, Part>, ContentNode> contents;
    std::vector<VideoSlot> slots;
    std::uint64_t paints = 0;
};

}  // namespace kit::gtk
