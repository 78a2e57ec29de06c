#include "kit/gtk/Input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/gtk/Canvas.h"
#include "kit/ui/Application.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

namespace kit::gtk {

namespace {

constexpr double kDragThreshold = 8;  // points the pointer moves before a press is a drag

template <class R>
bool hasRecognizer(View* hit, double* minimumDuration = nullptr) {
    bool found = false;
    for (View* v = hit; v; v = v->superview())
        for (auto& g : v->gestureRecognizers())
            if (auto* r = dynamic_cast<R*>(g.get()); r && r->isEnabled()) {
                found = true;
                if constexpr (std::is_same_v<R, LongPressGestureRecognizer>)
                    if (minimumDuration) *minimumDuration = std::min(*minimumDuration, r->minimumPressDuration());
            }
    return found;
}

bool hasScrollView(View* hit) {
    for (View* v = hit; v; v = v->superview())
        if (auto* s = dynamic_cast<ScrollView*>(v); s && s->isScrollEnabled()) return true;
    return false;
}

int doubleClickTime(GtkWidget* w) {
    int ms = 400;
    g_object_get(gtk_widget_get_settings(w), "gtk-double-click-time", &ms, nullptr);
    return ms;
}

}  // namespace

// ---- pointer

PointerInput::PointerInput(Canvas& c) : canvas(c) {
    GtkWidget* w = canvas.widget();
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    g_signal_connect(drag, "drag-begin", G_CALLBACK(+[](GtkGestureDrag*, double x, double y, PointerInput* self) {
                         self->pressed(x, y);
                     }),
                     this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, PointerInput* self) {
                         self->moved(dx, dy);
                     }),
                     this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(+[](GtkGestureDrag*, double dx, double dy, PointerInput* self) {
                         self->released(dx, dy);
                     }),
                     this);
    gtk_widget_add_controller(w, GTK_EVENT_CONTROLLER(drag));

    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(+[](GtkEventControllerScroll*, double dx, double dy, PointerInput* self) {
                         return gboolean(self->wheel(dx, dy));
                     }),
                     this);
    gtk_widget_add_controller(w, scroll);

    GtkEventController* motion = gtk_event_controller_motion_new();
    g_signal_connect(motion, "motion", G_CALLBACK(+[](GtkEventControllerMotion*, double x, double y, PointerInput* self) {
                         self->hover(x, y);
                     }),
                     this);
    g_signal_connect(motion, "enter", G_CALLBACK(+[](GtkEventControllerMotion*, double x, double y, PointerInput* self) {
                         self->hover(x, y);
                     }),
                     this);
    gtk_widget_add_controller(w, motion);
}

PointerInput::~PointerInput() {
    cancelLongPress();
    // The controllers go with the widget; they must not call back into this object.
    g_signal_handlers_disconnect_matched(canvas.widget(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    GListModel* controllers = gtk_widget_observe_controllers(canvas.widget());
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* c = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        g_signal_handlers_disconnect_matched(c, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        g_object_unref(c);
    }
    g_object_unref(controllers);
}

void PointerInput::cancelLongPress() {
    if (longPressTimer) g_source_remove(longPressTimer);
    longPressTimer = 0;
}

void PointerInput::pressed(double x, double y) {
    gtk_widget_grab_focus(canvas.widget());
    cancelLongPress();
    Window* w = canvas.window();
    mode = Mode::None;
    if (!w) return;
    auto keep = w->sharedView();
    start = last = canvas.toWindow(x, y);
    if (w->sendTouchDown(start)) {
        mode = Mode::Control;
        return;
    }
    mode = Mode::Pending;
    double minimum = 1e9;
    if (hasRecognizer<LongPressGestureRecognizer>(w->hitTest(start), &minimum)) {
        longPressTimer = g_timeout_add(guint(std::max(0.05, minimum) * 1000), +[](gpointer data) -> gboolean {
            auto* self = static_cast<PointerInput*>(data);
            self->longPressTimer = 0;
            self->longPressFired();
            return G_SOURCE_REMOVE;
        }, this);
        heldFor = minimum;
    }
}

void PointerInput::longPressFired() {
    Window* w = canvas.window();
    if (!w || mode != Mode::Pending) return;
    auto keep = w->sharedView();
    mode = Mode::LongPressed;
    w->sendGesture(GestureEvent::longPress(start, heldFor));
}

void PointerInput::moved(double dx, double dy) {
    Window* w = canvas.window();
    if (!w) return;
    auto keep = w->sharedView();
    Point p{start.x + dx, start.y + dy};
    switch (mode) {
        case Mode::Control: w->sendTouchMoved(p); break;
        case Mode::Pending: {
            if (std::hypot(dx, dy) < kDragThreshold) return;
            cancelLongPress();
            View* hit = w->hitTest(start);
            bool recognizers = hasRecognizer<PanGestureRecognizer>(hit) || hasRecognizer<SwipeGestureRecognizer>(hit);
            mode = !recognizers && std::abs(dy) >= std::abs(dx) && hasScrollView(hit) ? Mode::Scroll : Mode::Pan;
            if (mode == Mode::Scroll) w->sendScroll(start, last.x - p.x, last.y - p.y);
            break;
        }
        case Mode::Scroll: w->sendScroll(start, last.x - p.x, last.y - p.y); break;
        default: break;
    }
    last = p;
}

void PointerInput::released(double dx, double dy) {
    cancelLongPress();
    Window* w = canvas.window();
    Mode was = mode;
    mode = Mode::None;
    if (!w) return;
    auto keep = w->sharedView();
    Point p{start.x + dx, start.y + dy};
    std::int64_t now = g_get_monotonic_time();
    switch (was) {
        case Mode::Control: w->sendTouchUp(p); break;
        case Mode::Pending: {
            bool again = now - lastClickTime <= std::int64_t(doubleClickTime(canvas.widget())) * 1000 &&
                         std::hypot(p.x - lastClickPoint.x, p.y - lastClickPoint.y) <= kDragThreshold;
            clicks = again ? clicks + 1 : 1;
            lastClickTime = now;
            lastClickPoint = p;
            // Each click is the next tap of the row, delivered now.
            w->sendTap(p, clicks, 1, clicks);
            return;
        }
        case Mode::Pan: w->sendGesture(GestureEvent::pan(start, Point{p.x - start.x, p.y - start.y})); break;
        default: break;
    }
    clicks = 0;
}

bool PointerInput::wheel(double dx, double dy) {
    Window* w = canvas.window();
    if (!w) return false;
    auto keep = w->sharedView();
    Point p = canvas.toWindow(pointer.x, pointer.y);
    GtkEventController* c = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(canvas.widget());
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !c; ++i) {
        auto* item = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_SCROLL(item)) c = item;
        g_object_unref(item);
    }
    g_object_unref(controllers);
    bool wheelUnits = !c || gtk_event_controller_scroll_get_unit(GTK_EVENT_CONTROLLER_SCROLL(c)) == GDK_SCROLL_UNIT_WHEEL;
    GdkModifierType state = c ? gtk_event_controller_get_current_event_state(c) : GdkModifierType(0);
    if (state & GDK_CONTROL_MASK) {
        double scale = wheelUnits ? std::pow(1.1, -dy) : std::exp(-dy / 100);
        return w->sendGesture(GestureEvent::pinch(p, scale));
    }
    double k = wheelUnits ? 40 : 1;
    return w->sendScroll(p, dx * k, dy * k);
}

// ---- keys and text

bool insertIntoFirstResponder(const char* text) {
    Responder* r = Responder::firstResponder();
    if (auto* field = dynamic_cast<TextField*>(r)) {
        auto keep = field->sharedView();
        return field->insertText(text);
    }
    if (auto* view = dynamic_cast<TextView*>(r)) {
        auto keep = view->sharedView();
        return view->insertText(text);
    }
    return false;
}

KeyInput::KeyInput(Canvas& c) : canvas(c) {
    GtkWidget* w = canvas.widget();
    im = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(im, w);
    g_signal_connect(im, "commit", G_CALLBACK(+[](GtkIMContext*, const char* text, KeyInput* self) { self->commit(text); }),
                     this);
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), im);
    g_signal_connect(keys, "key-pressed",
                     G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, KeyInput* self) {
                         return gboolean(self->key(keyval, state));
                     }),
                     this);
    gtk_widget_add_controller(w, keys);
    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "enter", G_CALLBACK(+[](GtkEventControllerFocus*, KeyInput* self) { self->focus(true); }), this);
    g_signal_connect(focus, "leave", G_CALLBACK(+[](GtkEventControllerFocus*, KeyInput* self) { self->focus(false); }), this);
    gtk_widget_add_controller(w, focus);
}

KeyInput::~KeyInput() {
    GListModel* controllers = gtk_widget_observe_controllers(canvas.widget());
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* c = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        g_signal_handlers_disconnect_matched(c, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        if (GTK_IS_EVENT_CONTROLLER_KEY(c)) gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(c), nullptr);
        g_object_unref(c);
    }
    g_object_unref(controllers);
    g_signal_handlers_disconnect_matched(im, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_im_context_set_client_widget(im, nullptr);
    g_object_unref(im);
}

void KeyInput::commit(const char* text) { insertIntoFirstResponder(text); }

void KeyInput::focus(bool in) {
    if (in)
        gtk_im_context_focus_in(im);
    else
        gtk_im_context_focus_out(im);
}

bool KeyInput::key(unsigned keyval, GdkModifierType state) {
    auto& app = Application::sharedApplication();
    switch (keyval) {
        case GDK_KEY_AudioPlay: return app.sendRemoteControlEvent(EventSubtype::RemoteControlTogglePlayPause);
        case GDK_KEY_AudioPause: return app.sendRemoteControlEvent(EventSubtype::RemoteControlPause);
        case GDK_KEY_AudioStop: return app.sendRemoteControlEvent(EventSubtype::RemoteControlStop);
        case GDK_KEY_AudioNext: return app.sendRemoteControlEvent(EventSubtype::RemoteControlNextTrack);
        case GDK_KEY_AudioPrev: return app.sendRemoteControlEvent(EventSubtype::RemoteControlPreviousTrack);
        default: break;
    }
    Responder* r = Responder::firstResponder();
    auto* field = dynamic_cast<TextField*>(r);
    auto* view = dynamic_cast<TextView*>(r);
    if (!field && !view) return false;
    auto keep = field ? field->sharedView() : view->sharedView();
    switch (keyval) {
        case GDK_KEY_BackSpace: return field ? field->deleteBackward() : view->deleteBackward();
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter: return field ? field->pressReturn() : view->insertText("\n");
        default: break;
    }
    if ((state & GDK_CONTROL_MASK) && (keyval == GDK_KEY_v || keyval == GDK_KEY_V)) {
        gdk_clipboard_read_text_async(
            gtk_widget_get_clipboard(canvas.widget()), nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer) {
                char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
                if (text) insertIntoFirstResponder(text);
                g_free(text);
            },
            nullptr);
        return true;
    }
    return false;
}

}  // namespace kit::gtk
