#include "kit/gtk/Render.h"

#include <algorithm>
#include <cmath>

#include "kit/gtk/Chrome.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/VideoView.h"
#include "kit/ui/Window.h"

namespace kit::gtk {

namespace {

graphene_rect_t toGraphene(const Rect& r) {
    graphene_rect_t g;
    graphene_rect_init(&g, float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    return g;
}

GdkRGBA toRGBA(const Color& c) {
    return GdkRGBA{float(c.r()), float(c.g()), float(c.b()), float(c.a())};
}

GskRoundedRect rounded(const Rect& r, double radius) {
    GskRoundedRect rr;
    graphene_rect_t g = toGraphene(r);
    gsk_rounded_rect_init_from_rect(&rr, &g, float(std::min({radius, r.width() / 2, r.height() / 2})));
    return rr;
}

void translate(GtkSnapshot* s, double x, double y) {
    graphene_point_t p = GRAPHENE_POINT_INIT(float(x), float(y));
    gtk_snapshot_translate(s, &p);
}

// As translation, rotation, skew and scale, so that GSK knows it for a 2-D transform (which every
// renderer draws) rather than a general matrix.
void applyTransform(GtkSnapshot* s, const AffineTransform& t) {
    if (t.isIdentity()) return;
    double sx = std::hypot(t.a, t.b);
    if (sx < 1e-12) {
        gtk_snapshot_scale(s, 0, 0);
        return;
    }
    double angle = std::atan2(t.b, t.a);
    double shear = (t.a * t.c + t.b * t.d) / sx;
    double sy = (t.a * t.d - t.b * t.c) / sx;
    GskTransform* gt = nullptr;
    graphene_point_t p = GRAPHENE_POINT_INIT(float(t.tx), float(t.ty));
    gt = gsk_transform_translate(gt, &p);
    gt = gsk_transform_rotate(gt, float(angle * 180 / M_PI));
    if (std::abs(shear) > 1e-12 && std::abs(sy) > 1e-12) gt = gsk_transform_skew(gt, float(std::atan(shear / sy) * 180 / M_PI), 0);
    gt = gsk_transform_scale(gt, float(sx), float(sy));
    gtk_snapshot_transform(s, gt);
    gsk_transform_unref(gt);
}

// The model's content of a view, drawn with its own drawing code into a cairo node.
template <class F>
void cairoNode(GtkSnapshot* s, const Rect& bounds, F&& draw) {
    if (bounds.isEmpty()) return;
    graphene_rect_t g = toGraphene(bounds);
    cairo_t* cr = gtk_snapshot_append_cairo(s, &g);
    {
        GraphicsContext ctx(cr);
        draw(ctx);
    }
    cairo_destroy(cr);
}

void releaseFrame(gpointer data) { delete static_cast<std::shared_ptr<const VideoFrame>*>(data); }

}  // namespace

Renderer::~Renderer() {
    releaseSegments();
    for (auto& [key, c] : contents) gsk_render_node_unref(c.node);
    for (auto& [view, t] : textures)
        if (t.texture) g_object_unref(t.texture);
}

bool Renderer::drawsWithCairo() {
    if (cairoRenderer < 0) {
        GtkNative* native = gtk_widget_get_native(canvas);
        GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
        if (!renderer) return false;
        cairoRenderer = GSK_IS_CAIRO_RENDERER(renderer) ? 1 : 0;
    }
    return cairoRenderer == 1;
}

namespace {
struct FrameSurface {
    cairo_surface_t* surface = nullptr;
    const std::uint8_t* pixels = nullptr;
    ~FrameSurface() {
        if (surface) cairo_surface_destroy(surface);
    }
};
}  // namespace

cairo_surface_t* Renderer::surfaceOf(const VideoFrame& frame) {
    auto made = std::static_pointer_cast<FrameSurface>(frame.presentation);
    if (!made || made->pixels != frame.pixels.data()) {
        made = std::make_shared<FrameSurface>();
        made->pixels = frame.pixels.data();
        // Opaque: the alpha bytes are never read.
        made->surface = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(made->pixels), CAIRO_FORMAT_RGB24,
                                                            frame.width, frame.height, frame.stride);
        frame.presentation = made;
    }
    return made->surface;
}

void Renderer::releaseSegments() {
    for (GskRenderNode* n : segments)
        if (n) gsk_render_node_unref(n);
    segments.clear();
    slots.clear();
    painted.reset();
}

void Renderer::render(GtkSnapshot* s, Window* window, Size size, bool modelChanged) {
    for (auto& [view, t] : textures) t.used = false;
    if (!window) {
        releaseSegments();
        GdkRGBA white{1, 1, 1, 1};
        graphene_rect_t g = toGraphene(Rect(0, 0, size.width, size.height));
        gtk_snapshot_append_color(s, &white, &g);
    } else {
        // The widget's top left is the top left of the window's bounds.
        origin = window->bounds().origin;
        if (modelChanged || painted.get() != window || paintedSize != size || paintedOrigin != origin || paintedNative)
            paintSegments(*window, size);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (segments[i]) gtk_snapshot_append_node(s, segments[i]);
            if (i < slots.size()) renderSlot(s, slots[i]);
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.used) {
            ++it;
            continue;
        }
        if (it->second.texture) g_object_unref(it->second.texture);
        it = textures.erase(it);
    }
}

// The window's views painted once per part: the first pass paints what lies below the first
// video (and finds the videos), each later pass what lies between one video and the next.
template <class F>
void Renderer::appendContent(GtkSnapshot* s, View& v, Part part, F&& draw) {
    const Rect b = v.bounds();
    if (b.isEmpty()) return;
    ContentNode& c = contents[{&v, part}];
    const auto tint = v.tintColor();
    if (!c.node || c.owner.expired() || c.generation != v.drawGeneration() || c.bounds != b || c.tint != tint) {
        if (c.node) gsk_render_node_unref(c.node);
        GtkSnapshot* own = gtk_snapshot_new();
        cairoNode(own, b, draw);
        c.node = gtk_snapshot_free_to_node(own);
        c.owner = v.lifeToken();
        c.generation = v.drawGeneration();
        c.bounds = b;
        c.tint = tint;
    }
    c.used = true;
    if (c.node) gtk_snapshot_append_node(s, c.node);
}

void Renderer::paintSegments(Window& window, Size size) {
    releaseSegments();
    for (auto& [key, c] : contents) c.used = false;
    ++paints;
    painted = WeakRef<Window>(&window);
    paintedSize = size;
    paintedOrigin = origin;
    paintedNative = false;
    for (int segment = 0;; ++segment) {
        Pass pass;
        pass.segment = segment;
        pass.record = segment == 0;
        GtkSnapshot* part = gtk_snapshot_new();
        if (segment == 0) {
            // Behind the window's own background: the black of the screen.
            GdkRGBA black{0, 0, 0, 1};
            graphene_rect_t g = toGraphene(Rect(0, 0, size.width, size.height));
            gtk_snapshot_append_color(part, &black, &g);
        }
        gtk_snapshot_save(part);
        translate(part, -origin.x, -origin.y);
        renderView(part, window, AffineTransform::identity(), pass);
        const bool last = segment >= static_cast<int>(slots.size());
        if (last) cairoNode(part, window.bounds(), [&](GraphicsContext& ctx) { drawStatusBar(window.bounds(), ctx); });
        gtk_snapshot_restore(part);
        segments.push_back(gtk_snapshot_free_to_node(part));
        if (last) break;
    }
    for (auto it = contents.begin(); it != contents.end();) {
        if (it->second.used) {
            ++it;
            continue;
        }
        if (it->second.node) gsk_render_node_unref(it->second.node);
        it = contents.erase(it);
    }
}

void Renderer::renderView(GtkSnapshot* s, View& v, const AffineTransform& toWindow, Pass& pass) {
    if (v.isHidden() || v.alpha() < 0.01) return;
    Rect b = v.bounds();
    const std::size_t depth = pass.path.size();
    bool group = v.alpha() < 1;
    if (group) {
        gtk_snapshot_push_opacity(s, v.alpha());
        pass.path.push_back(Step{Step::Opacity, {}, {}, {}, {}, v.alpha()});
    }

    if (auto bg = v.backgroundColor(); bg && bg->a() > 0 && pass.paints()) {
        GdkRGBA c = toRGBA(*bg);
        graphene_rect_t g = toGraphene(b);
        if (v.cornerRadius() > 0) {
            GskRoundedRect rr = rounded(b, v.cornerRadius());
            gtk_snapshot_push_rounded_clip(s, &rr);
            gtk_snapshot_append_color(s, &c, &g);
            gtk_snapshot_pop(s);
        } else {
            gtk_snapshot_append_color(s, &c, &g);
        }
    }
    if (v.clipsToBounds()) {
        if (v.cornerRadius() > 0) {
            GskRoundedRect rr = rounded(b, v.cornerRadius());
            gtk_snapshot_push_rounded_clip(s, &rr);
            pass.path.push_back(Step{Step::RoundedClip, {}, {}, {}, b, v.cornerRadius()});
        } else {
            graphene_rect_t g = toGraphene(b);
            gtk_snapshot_push_clip(s, &g);
            pass.path.push_back(Step{Step::Clip, {}, {}, {}, b, 0});
        }
    }

    GtkWidget* child = native ? native(v) : nullptr;
    if (child) {
        paintedNative = true;
        if (pass.paints()) {
            // The widget is allocated at the view's place in the canvas: undo the way down.
            gtk_snapshot_save(s);
            applyTransform(s, AffineTransform::makeTranslation(origin.x, origin.y).concat(toWindow.inverted()));
            gtk_widget_snapshot_child(canvas, child, s);
            gtk_snapshot_restore(s);
        }
    } else {
        if (hasChrome(v) && pass.paints())
            appendContent(s, v, Part::ChromeBelow, [&](GraphicsContext& ctx) { drawChrome(v, ctx); });
        if (dynamic_cast<VideoView*>(&v)) {
            // The video itself is drawn apart; what follows belongs to the next part.
            if (pass.record) slots.push_back(VideoSlot{WeakRef<View>(&v), pass.path});
            ++pass.videosMet;
        } else if (v.drawsContent() && pass.paints()) {
            appendContent(s, v, Part::Content, [&](GraphicsContext& ctx) { ctx.drawViewContent(v); });
        }
        if (hasChromeAbove(v) && pass.paints())
            appendContent(s, v, Part::ChromeAbove, [&](GraphicsContext& ctx) { drawChromeAbove(v, ctx); });

        for (auto& c : std::vector<std::shared_ptr<View>>(v.subviews())) {
            Rect cb = c->bounds();
            Point center = c->center();
            // The child's coordinates in ours: to its centre, its transform, back by half its bounds.
            AffineTransform childToWindow = AffineTransform::makeTranslation(-cb.midX(), -cb.midY())
                                                .concat(c->transform())
                                                .concat(AffineTransform::makeTranslation(center.x, center.y))
                                                .concat(toWindow);
            gtk_snapshot_save(s);
            translate(s, center.x, center.y);
            applyTransform(s, c->transform());
            translate(s, -cb.midX(), -cb.midY());
            pass.path.push_back(Step{Step::Child, center, c->transform(), {cb.midX(), cb.midY()}, {}, 0});
            renderView(s, *c, childToWindow, pass);
            pass.path.pop_back();
            gtk_snapshot_restore(s);
        }
    }

    if (v.clipsToBounds()) gtk_snapshot_pop(s);
    if (v.borderWidth() > 0 && pass.paints()) {
        GskRoundedRect rr = rounded(b, v.cornerRadius());
        float w = float(v.borderWidth());
        float widths[4] = {w, w, w, w};
        GdkRGBA c = toRGBA(v.borderColor().value_or(Color::blackColor()));
        GdkRGBA colors[4] = {c, c, c, c};
        gtk_snapshot_append_border(s, &rr, widths, colors);
    }
    if (group) gtk_snapshot_pop(s);
    pass.path.resize(depth);
}

// A video in its place: the steps down from the window replayed around its frame.
void Renderer::renderSlot(GtkSnapshot* s, const VideoSlot& slot) {
    auto* video = dynamic_cast<VideoView*>(slot.view.get());
    if (!video) return;
    gtk_snapshot_save(s);
    translate(s, -origin.x, -origin.y);
    for (const Step& step : slot.path) {
        switch (step.kind) {
        case Step::Child:
            gtk_snapshot_save(s);
            translate(s, step.center.x, step.center.y);
            applyTransform(s, step.transform);
            translate(s, -step.middle.x, -step.middle.y);
            break;
        case Step::Clip: {
            graphene_rect_t g = toGraphene(step.rect);
            gtk_snapshot_push_clip(s, &g);
            break;
        }
        case Step::RoundedClip: {
            GskRoundedRect rr = rounded(step.rect, step.value);
            gtk_snapshot_push_rounded_clip(s, &rr);
            break;
        }
        case Step::Opacity:
            gtk_snapshot_push_opacity(s, step.value);
            break;
        }
    }
    renderVideo(s, *video);
    for (auto it = slot.path.rbegin(); it != slot.path.rend(); ++it) {
        if (it->kind == Step::Child)
            gtk_snapshot_restore(s);
        else
            gtk_snapshot_pop(s);
    }
    gtk_snapshot_restore(s);
}

void Renderer::renderVideo(GtkSnapshot* s, VideoView& v) {
    auto frame = v.currentFrame();
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        frame->pixels.size() < std::size_t(frame->stride) * std::size_t(frame->height))
        return;
    VideoTexture& t = textures[&v];
    const bool withCairo = drawsWithCairo();
    if (t.owner.expired() || t.frame != frame) {
        if (t.texture) g_object_unref(t.texture);
        t.texture = nullptr;
        if (!withCairo) {
            // The texture reads the frame's pixels where they are and keeps the frame while it does.
            auto* keep = new std::shared_ptr<const VideoFrame>(frame);
            GBytes* bytes = g_bytes_new_with_free_func(frame->pixels.data(), std::size_t(frame->stride) * frame->height,
                                                       releaseFrame, keep);
            t.texture = gdk_memory_texture_new(frame->width, frame->height, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, bytes,
                                               std::size_t(frame->stride));
            g_bytes_unref(bytes);
        }
        t.frame = frame;
        t.owner = v.lifeToken();
    }
    t.used = true;
    Rect b = v.bounds();
    Rect r = rectForContentMode(v.contentMode(), Size{double(frame->width), double(frame->height)}, b);
    // A frame made at the size it is shown goes on whole pixels, copied rather than resampled.
    const double scale = gtk_widget_get_scale_factor(canvas);
    if (std::abs(r.width() * scale - frame->width) < 1 && std::abs(r.height() * scale - frame->height) < 1)
        r = Rect(std::round(r.x() * scale) / scale, std::round(r.y() * scale) / scale, frame->width / scale,
                 frame->height / scale);
    graphene_rect_t clip = toGraphene(b), place = toGraphene(r);
    gtk_snapshot_push_clip(s, &clip);
    if (!t.texture) {
        // Only the part that holds the picture: its black bars are the view's own black.
        const bool part = frame->pictureWidth > 0 && frame->pictureHeight > 0;
        const Rect picture = part ? Rect(frame->pictureX, frame->pictureY, frame->pictureWidth, frame->pictureHeight)
                                  : Rect(0, 0, frame->width, frame->height);
        const double sx = r.width() / frame->width, sy = r.height() / frame->height;
        graphene_rect_t shown = toGraphene(Rect(r.x() + picture.x() * sx, r.y() + picture.y() * sy,
                                                picture.width() * sx, picture.height() * sy));
        cairo_t* cr = gtk_snapshot_append_cairo(s, &shown);
        cairo_translate(cr, r.x(), r.y());
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, surfaceOf(*frame), 0, 0);
        cairo_rectangle(cr, picture.x(), picture.y(), picture.width(), picture.height());
        cairo_fill(cr);
        cairo_destroy(cr);
    } else {
        gtk_snapshot_append_texture(s, t.texture, &place);
    }
    gtk_snapshot_pop(s);
    v.frameDrawn(frame);
}

}  // namespace kit::gtk
