#include "kit/gtk/Canvas.h"

#include <cmath>

#include "kit/gtk/Input.h"
#include "kit/gtk/WebKitBackend.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"

// The widget class: a GtkWidget that hands its virtual functions to its Canvas.
struct QvCanvas {
    GtkWidget parent;
    kit::gtk::Canvas* owner;
};
struct QvCanvasClass {
    GtkWidgetClass parent;
};

G_DEFINE_TYPE(QvCanvas, qv_canvas, GTK_TYPE_WIDGET)

namespace {

kit::gtk::Canvas* ownerOf(GtkWidget* w) { return reinterpret_cast<QvCanvas*>(w)->owner; }

void canvasSnapshot(GtkWidget* w, GtkSnapshot* s) {
    if (auto* c = ownerOf(w)) c->snapshot(s);
}

void canvasMeasure(GtkWidget* w, GtkOrientation o, int, int* minimum, int* natural, int* minBaseline, int* natBaseline) {
    *minBaseline = *natBaseline = -1;
    if (auto* c = ownerOf(w))
        c->measure(o, minimum, natural);
    else
        *minimum = *natural = 0;
}

void canvasAllocate(GtkWidget* w, int width, int height, int baseline) {
    if (auto* c = ownerOf(w)) c->sizeAllocate(width, height, baseline);
}

void canvasDispose(GObject* o) {
    GtkWidget* w = GTK_WIDGET(o);
    while (GtkWidget* child = gtk_widget_get_first_child(w)) gtk_widget_unparent(child);
    G_OBJECT_CLASS(qv_canvas_parent_class)->dispose(o);
}

}  // namespace

static void qv_canvas_class_init(QvCanvasClass* k) {
    GtkWidgetClass* wc = GTK_WIDGET_CLASS(k);
    wc->snapshot = canvasSnapshot;
    wc->measure = canvasMeasure;
    wc->size_allocate = canvasAllocate;
    G_OBJECT_CLASS(k)->dispose = canvasDispose;
    gtk_widget_class_set_css_name(wc, "quorivista-canvas");
}

static void qv_canvas_init(QvCanvas* c) { c->owner = nullptr; }

namespace kit::gtk {

namespace {
GtkWidget* newCanvasWidget(Canvas* owner) {
    auto* w = static_cast<QvCanvas*>(g_object_new(qv_canvas_get_type(), nullptr));
    w->owner = owner;
    g_object_ref_sink(w);
    return GTK_WIDGET(w);
}
}  // namespace

Canvas::Canvas() : area(newCanvasWidget(this)), painter(area) {
    painter.setNativeChild([this](View& v) { return WebKitBackend::widgetFor(v, area); });
    gtk_widget_set_focusable(area, TRUE);
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_set_overflow(area, GTK_OVERFLOW_HIDDEN);
    pointer = std::make_unique<PointerInput>(*this);
    keys = std::make_unique<KeyInput>(*this);
}

Canvas::~Canvas() {
    setWindow(nullptr);
    keys.reset();
    pointer.reset();
    reinterpret_cast<QvCanvas*>(area)->owner = nullptr;
    g_object_unref(area);
}

void Canvas::setWindow(Window* w) {
    if (shown.get() == w) return;
    if (Window* old = shown.get()) {
        old->setRedrawHandler({});
        old->setVideoRedrawHandler({});
    }
    shown = WeakRef<Window>(w);
    if (w) {
        w->setRedrawHandler([this] { modelChanged(); });
        w->setVideoRedrawHandler([this] { videoChanged(); });
    }
    modelChanged();
}

Size Canvas::size() const {
    if (Window* w = shown.get()) return w->bounds().size;
    return Screen::mainScreen()->bounds().size;
}

void Canvas::modelChanged() {
    ++changes;
    Size s = size();
    if (s != laidOut) {
        laidOut = s;
        gtk_widget_queue_resize(area);
    }
    WebKitBackend::adopt(*this);
    gtk_widget_queue_draw(area);
}

void Canvas::videoChanged() { gtk_widget_queue_draw(area); }

void Canvas::snapshot(GtkSnapshot* s) {
    Window* w = shown.get();
    painter.render(s, w, size(), !w || w->needsRedraw());
    if (w) w->didRedraw();
    ++frames;
}

void Canvas::measure(GtkOrientation o, int* minimum, int* natural) {
    Size s = size();
    int v = int(std::ceil(o == GTK_ORIENTATION_HORIZONTAL ? s.width : s.height));
    *minimum = *natural = v;
}

void Canvas::sizeAllocate(int, int, int) { WebKitBackend::allocate(*this); }

Point Canvas::toWindow(double x, double y) const {
    Point o;
    if (Window* w = shown.get()) o = w->bounds().origin;
    return {x + o.x, y + o.y};
}

}  // namespace kit::gtk
