#include "kit/gtk/Presenter.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/gtk/Canvas.h"
#include "kit/gtk/ExternalScreens.h"
#include "kit/gtk/RendererChoice.h"
#include "kit/gtk/WebKitBackend.h"
#include "kit/gtk/X11.h"
#include "kit/media/NowPlaying.h"
#include "kit/ui/Application.h"
#include "kit/ui/VideoView.h"
#include "kit/ui/Window.h"

namespace kit::gtk {

struct Presenter::Impl {
    GtkApplication* app = nullptr;
    GtkWidget* window = nullptr;
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<ExternalScreens> externals;  // the other monitors, for TV-out
    std::function<void(int)> scaleHandler;
    std::function<void()> closeHandler;
    int lastScale = 0;
    bool shownState = true;  // as the application last heard of it
    GdkSurface* surface = nullptr;
    guint statisticsSource = 0;

    void openFiles(GFile** files, int n) {
        auto& application = Application::sharedApplication();
        for (int i = 0; i < n; ++i) {
            char* uri = g_file_get_uri(files[i]);
            if (uri) application.handleOpenURL(uri);
            g_free(uri);
        }
        present();
    }

    void present() {
        if (window) gtk_window_present(GTK_WINDOW(window));
    }

    void followKeyWindow() {
        if (canvas) canvas->setWindow(Application::sharedApplication().keyWindow());
    }

    // The window hidden or minimised is the application in the background; shown again, back.
    void updateShown() {
        if (!window) return;
        bool shown = gtk_widget_get_visible(window);
        if (surface && GDK_IS_TOPLEVEL(surface))
            shown = shown && !(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
        if (shown == shownState) return;
        shownState = shown;
        auto& application = Application::sharedApplication();
        if (!shown && application.applicationState() != ApplicationState::Background)
            application.moveToBackground();
        else if (shown && application.applicationState() == ApplicationState::Background)
            application.returnToForeground();
    }

    void updateScale() {
        if (!canvas) return;
        int scale = gtk_widget_get_scale_factor(canvas->widget());
        if (scale == lastScale) return;
        lastScale = scale;
        if (scaleHandler) scaleHandler(scale);
    }

    void realized() {
        surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (surface)
            g_signal_connect_swapped(surface, "notify::state", G_CALLBACK(+[](Impl* self) { self->updateShown(); }), this);
        updateScale();
    }
};

bool Presenter::displayAvailable() {
    chooseRendererBeforeStart();
    return gtk_init_check();
}

namespace {
// The video counters for whoever measures the program (the playback benchmark): written to the
// file QUORIVISTA_VIDEO_STATISTICS names, replaced whole, each time the process gets SIGUSR1.
struct StatisticsFile {
    std::string path;
    const Presenter* presenter;
};
gboolean writeVideoStatistics(gpointer data) {
    auto* file = static_cast<StatisticsFile*>(data);
    const std::string& path = file->path;
    const auto stats = VideoStatistics::current();
    const std::string temporary = path + ".part";
    if (FILE* f = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(f, "presented %llu\ndropped %llu\nfirst-presented-ns %lld\nwindow-paints %llu\n",
                     static_cast<unsigned long long>(stats.presented), static_cast<unsigned long long>(stats.dropped),
                     static_cast<long long>(stats.firstPresentedAt),
                     static_cast<unsigned long long>(file->presenter->windowPaints()));
        const bool written = std::fclose(f) == 0;
        if (written) std::rename(temporary.c_str(), path.c_str());
    }
    return G_SOURCE_CONTINUE;
}
}  // namespace

Presenter::Presenter(bool unique, std::string applicationId) : d(std::make_unique<Impl>()) {
    g_set_application_name("Quorivista");
    d->app = gtk_application_new(applicationId.c_str(),
                                 GApplicationFlags(G_APPLICATION_HANDLES_OPEN | (unique ? 0 : G_APPLICATION_NON_UNIQUE)));
    g_signal_connect(d->app, "open",
                     G_CALLBACK(+[](GApplication*, GFile** files, int n, const char*, Impl* self) {
                         self->openFiles(files, n);
                     }),
                     d.get());
    g_signal_connect_swapped(d->app, "activate", G_CALLBACK(+[](Impl* self) { self->present(); }), d.get());
    // Web views made from now on show pages with WebKitGTK.
    WebKitBackend::install();
}

namespace {
EventSubtype subtypeFor(RemoteCommand c) {
    switch (c) {
        case RemoteCommand::Play: return EventSubtype::RemoteControlPlay;
        case RemoteCommand::Pause: return EventSubtype::RemoteControlPause;
        case RemoteCommand::TogglePlayPause: return EventSubtype::RemoteControlTogglePlayPause;
        case RemoteCommand::Stop: return EventSubtype::RemoteControlStop;
        case RemoteCommand::NextTrack: return EventSubtype::RemoteControlNextTrack;
        case RemoteCommand::PreviousTrack: return EventSubtype::RemoteControlPreviousTrack;
    }
    return EventSubtype::None;
}
}  // namespace

Presenter::~Presenter() {
    if (d->statisticsSource) g_source_remove(d->statisticsSource);
    WebKitBackend::uninstall();
    if (d->window) {
        Application::sharedApplication().setOpenURLHandler({});
        NowPlaying::shared().setCommandHandler({});
        NowPlaying::shared().unpublish();
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    d->externals.reset();
    if (d->surface) g_signal_handlers_disconnect_matched(d->surface, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, d.get());
    if (d->window) {
        g_signal_handlers_disconnect_matched(d->window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, d.get());
        if (d->canvas) {
            g_signal_handlers_disconnect_matched(d->canvas->widget(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, d.get());
            d->canvas->setWindow(nullptr);
        }
        gtk_window_destroy(GTK_WINDOW(d->window));
    }
    d->canvas.reset();
    g_signal_handlers_disconnect_matched(d->app, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, d.get());
    g_object_unref(d->app);
}

bool Presenter::registerInstance() {
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(d->app), nullptr, &error)) {
        // Without the desktop's bus this start runs on its own.
        kit::log::warning("presenter: no single instance: %s", error ? error->message : "registration failed");
        g_clear_error(&error);
        return true;
    }
    return !g_application_get_is_remote(G_APPLICATION(d->app));
}

bool Presenter::isRemote() const {
    return g_application_get_is_registered(G_APPLICATION(d->app)) && g_application_get_is_remote(G_APPLICATION(d->app));
}

namespace {
std::vector<GFile*> filesFor(const std::vector<std::string>& arguments) {
    std::vector<GFile*> files;
    for (auto& a : arguments) files.push_back(g_file_new_for_commandline_arg(a.c_str()));
    return files;
}
void release(std::vector<GFile*>& files) {
    for (GFile* f : files) g_object_unref(f);
    files.clear();
}
}  // namespace

void Presenter::handOver(const std::vector<std::string>& arguments) {
    GApplication* app = G_APPLICATION(d->app);
    if (arguments.empty()) {
        g_application_activate(app);
    } else {
        auto files = filesFor(arguments);
        g_application_open(app, files.data(), int(files.size()), "");
        release(files);
    }
    // The call to the running instance expects no reply: make sure it has left before this ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

void Presenter::open(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
    auto files = filesFor(arguments);
    if (g_application_get_is_registered(G_APPLICATION(d->app)))
        g_application_open(G_APPLICATION(d->app), files.data(), int(files.size()), "");
    else
        d->openFiles(files.data(), int(files.size()));
    release(files);
}

std::string urlForArgument(const std::string& argument) {
    GFile* f = g_file_new_for_commandline_arg(argument.c_str());
    char* uri = g_file_get_uri(f);
    std::string out = uri ? uri : argument;
    g_free(uri);
    g_object_unref(f);
    return out;
}

void Presenter::show() {
    if (d->window) {
        d->present();
        return;
    }
    chooseRenderer();
    if (const char* path = std::getenv("QUORIVISTA_VIDEO_STATISTICS"); path && *path) {
        d->statisticsSource = g_unix_signal_add_full(G_PRIORITY_DEFAULT, SIGUSR1, writeVideoStatistics,
                                                     new StatisticsFile{path, this},
                                                     +[](gpointer p) { delete static_cast<StatisticsFile*>(p); });
    }
    d->canvas = std::make_unique<Canvas>();
    d->window = gtk_application_window_new(d->app);
    gtk_window_set_title(GTK_WINDOW(d->window), "Quorivista");
    gtk_window_set_resizable(GTK_WINDOW(d->window), FALSE);
    gtk_window_set_child(GTK_WINDOW(d->window), d->canvas->widget());
    g_signal_connect_swapped(d->window, "close-request", G_CALLBACK(+[](Impl* self) -> gboolean {
                                 if (self->closeHandler)
                                     self->closeHandler();
                                 else
                                     RunLoop::main().quit();
                                 return TRUE;
                             }),
                             d.get());
    g_signal_connect_swapped(d->window, "notify::visible", G_CALLBACK(+[](Impl* self) { self->updateShown(); }), d.get());
    g_signal_connect_swapped(d->window, "realize", G_CALLBACK(+[](Impl* self) { self->realized(); }), d.get());
    g_signal_connect_swapped(d->canvas->widget(), "notify::scale-factor",
                             G_CALLBACK(+[](Impl* self) { self->updateScale(); }), d.get());

    NotificationCenter::defaultCenter().addObserver(this, WindowDidBecomeKeyNotification, nullptr,
                                                    [impl = d.get()](const Notification&) { impl->followKeyWindow(); });
    d->followKeyWindow();
    d->externals = std::make_unique<ExternalScreens>(d->app);
    // URLs the app opens in another program go to the desktop's handler for them.
    Application::sharedApplication().setOpenURLHandler([impl = d.get()](const std::string& url) {
        gtk_show_uri(impl->window ? GTK_WINDOW(impl->window) : nullptr, url.c_str(), GDK_CURRENT_TIME);
        return true;
    });
    // The desktop's now-playing controls and media keys arrive as remote-control events.
    NowPlaying::shared().setCommandHandler(
        [](RemoteCommand c) { Application::sharedApplication().sendRemoteControlEvent(subtypeFor(c)); });
    NowPlaying::shared().publish("quorivista", "Quorivista", g_application_get_application_id(G_APPLICATION(d->app)));
    gtk_window_present(GTK_WINDOW(d->window));
    gtk_widget_grab_focus(d->canvas->widget());
}

void Presenter::present() { d->present(); }

bool Presenter::screenshot(const std::string& path) {
    if (!d->canvas || !gtk_widget_get_mapped(d->canvas->widget())) return false;
    GtkWidget* w = d->canvas->widget();
    int scale = gtk_widget_get_scale_factor(w);
    int width = gtk_widget_get_width(w), height = gtk_widget_get_height(w);
    if (width <= 0 || height <= 0) return false;
    // What GTK shows: the widget's own snapshot, rendered by the window's renderer.
    GdkPaintable* paintable = gtk_widget_paintable_new(w);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk_snapshot_scale(snapshot, float(scale), float(scale));
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node) return false;
    GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(w));
    graphene_rect_t viewport;
    graphene_rect_init(&viewport, 0, 0, float(width * scale), float(height * scale));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    gsk_render_node_unref(node);
    bool ok = texture && gdk_texture_save_to_png(texture, path.c_str());
    if (texture) g_object_unref(texture);
    return ok;
}

void Presenter::whenSettled(double quietSeconds, double timeoutSeconds, std::function<void()> done) {
    struct Wait {
        Impl* impl;
        std::function<void()> done;
        std::int64_t started, lastChangeAt;
        std::uint64_t lastChange = ~std::uint64_t(0);
        std::int64_t quiet, timeout;
    };
    auto* w = new Wait{d.get(), std::move(done), g_get_monotonic_time(), g_get_monotonic_time(), ~std::uint64_t(0),
                       std::int64_t(quietSeconds * 1e6), std::int64_t(timeoutSeconds * 1e6)};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        +[](gpointer data) -> gboolean {
            auto* w = static_cast<Wait*>(data);
            std::int64_t now = g_get_monotonic_time();
            Canvas* c = w->impl->canvas.get();
            if (c && c->lastChange() != w->lastChange) {
                w->lastChange = c->lastChange();
                w->lastChangeAt = now;
            }
            Window* win = c ? c->window() : nullptr;
            bool drawn = c && c->framesDrawn() > 0 && (!win || !win->needsRedraw());
            if ((drawn && now - w->lastChangeAt >= w->quiet) || now - w->started >= w->timeout) {
                auto done = std::move(w->done);
                if (done) done();
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        w, +[](gpointer data) { delete static_cast<Wait*>(data); });
}

int Presenter::scaleFactor() const { return d->canvas ? gtk_widget_get_scale_factor(d->canvas->widget()) : 1; }

void Presenter::setScaleHandler(std::function<void(int)> handler) {
    d->scaleHandler = std::move(handler);
    d->lastScale = 0;
    if (d->window && gtk_widget_get_realized(d->window)) d->updateScale();
}

void Presenter::setCloseHandler(std::function<void()> handler) { d->closeHandler = std::move(handler); }

void Presenter::setWindowShown(bool shown) {
    if (!d->window) return;
    if (shown)
        gtk_window_present(GTK_WINDOW(d->window));
    else
        gtk_widget_set_visible(d->window, FALSE);
}

bool Presenter::isWindowShown() const { return d->window && d->shownState; }

unsigned long Presenter::nativeWindowId() const { return d->surface ? x11WindowOf(d->surface) : 0; }

Point Presenter::nativePointFor(Point p) const {
    if (!d->canvas || !d->window) return p;
    Point o;
    if (Window* w = d->canvas->window()) o = w->bounds().origin;
    graphene_point_t in = GRAPHENE_POINT_INIT(float(p.x - o.x), float(p.y - o.y)), out;
    GtkNative* native = gtk_widget_get_native(d->canvas->widget());
    if (!gtk_widget_compute_point(d->canvas->widget(), GTK_WIDGET(native), &in, &out)) return p;
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(native, &sx, &sy);
    return {out.x + sx, out.y + sy};
}

std::uint64_t Presenter::framesDrawn() const { return d->canvas ? d->canvas->framesDrawn() : 0; }

std::uint64_t Presenter::windowPaints() const { return d->canvas ? d->canvas->renderer().windowPaints() : 0; }

kit::Window* Presenter::shownWindow() const { return d->canvas ? d->canvas->window() : nullptr; }

std::vector<Rect> Presenter::externalWindowMonitors() const {
    return d->externals ? d->externals->shownWindowMonitors() : std::vector<Rect>{};
}

std::uint64_t Presenter::externalFramesDrawn() const { return d->externals ? d->externals->framesDrawn() : 0; }

void Presenter::useMonitors(const std::vector<Rect>& geometries) {
    if (!d->externals) return;
    std::vector<ExternalScreens::Monitor> list;
    for (const auto& g : geometries) list.push_back({nullptr, g, 1});
    d->externals->setMonitors(list);
}

}  // namespace kit::gtk
