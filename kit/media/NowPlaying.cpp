#include "kit/media/NowPlaying.h"

#include <gio/gio.h>

#include <utility>
#include <vector>

#include "kit/foundation/Log.h"

namespace kit {

namespace {

const char* kObjectPath = "/org/mpris/MediaPlayer2";

const char* kIntrospection = R"XML(
<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)XML";

}  // namespace

struct NowPlaying::Impl {
    std::string identity, desktopEntry, status = "Stopped";
    Metadata meta;
    std::function<void(RemoteCommand)> handler;
    guint owner = 0;
    GDBusConnection* bus = nullptr;
    std::vector<guint> registrations;
    bool held = false;
    GDBusNodeInfo* node = nullptr;

    void command(const char* method, GDBusMethodInvocation* invocation) {
        static const std::pair<const char*, RemoteCommand> table[] = {
            {"Play", RemoteCommand::Play},       {"Pause", RemoteCommand::Pause},
            {"PlayPause", RemoteCommand::TogglePlayPause}, {"Stop", RemoteCommand::Stop},
            {"Next", RemoteCommand::NextTrack},  {"Previous", RemoteCommand::PreviousTrack},
        };
        g_dbus_method_invocation_return_value(invocation, nullptr);
        for (auto& [name, cmd] : table)
            if (g_str_equal(method, name) && handler) handler(cmd);
    }

    GVariant* property(const char* name) {
        auto b = [](bool v) { return g_variant_new_boolean(v); };
        if (g_str_equal(name, "Identity")) return g_variant_new_string(identity.c_str());
        if (g_str_equal(name, "DesktopEntry")) return g_variant_new_string(desktopEntry.c_str());
        if (g_str_equal(name, "SupportedUriSchemes") || g_str_equal(name, "SupportedMimeTypes"))
            return g_variant_new_strv(nullptr, 0);
        if (g_str_equal(name, "PlaybackStatus")) return g_variant_new_string(status.c_str());
        if (g_str_equal(name, "Rate") || g_str_equal(name, "Volume") || g_str_equal(name, "MinimumRate") ||
            g_str_equal(name, "MaximumRate"))
            return g_variant_new_double(1);
        if (g_str_equal(name, "Metadata")) return metadataVariant();
        if (g_str_equal(name, "Position")) return g_variant_new_int64(0);
        if (g_str_equal(name, "CanSeek") || g_str_equal(name, "CanQuit") || g_str_equal(name, "CanRaise") ||
            g_str_equal(name, "HasTrackList"))
            return b(false);
        return b(true);  // CanGoNext, CanGoPrevious, CanPlay, CanPause, CanControl
    }

    void acquired(GDBusConnection* connection) {
        bus = G_DBUS_CONNECTION(g_object_ref(connection));
        static const GDBusInterfaceVTable vtable = {
            +[](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                GDBusMethodInvocation* invocation, gpointer data) {
                static_cast<Impl*>(data)->command(method, invocation);
            },
            +[](GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                gpointer data) -> GVariant* { return static_cast<Impl*>(data)->property(name); },
            nullptr,
            {}};
        for (int i = 0; node->interfaces[i]; ++i) {
            GError* error = nullptr;
            guint id = g_dbus_connection_register_object(connection, kObjectPath, node->interfaces[i], &vtable, this,
                                                         nullptr, &error);
            if (id)
                registrations.push_back(id);
            else
                log::warning("now playing", "cannot register %s: %s", node->interfaces[i]->name, error->message);
            g_clear_error(&error);
        }
    }

    void release() {
        if (owner) g_bus_unown_name(owner);
        owner = 0;
        for (guint id : registrations) g_dbus_connection_unregister_object(bus, id);
        registrations.clear();
        if (bus) g_object_unref(bus);
        bus = nullptr;
        held = false;
    }

    GVariant* metadataVariant() const {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path("/org/quorivista/track"));
        if (!meta.title.empty()) g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(meta.title.c_str()));
        if (!meta.album.empty()) g_variant_builder_add(&b, "{sv}", "xesam:album", g_variant_new_string(meta.album.c_str()));
        if (!meta.artist.empty()) {
            const char* artists[] = {meta.artist.c_str(), nullptr};
            g_variant_builder_add(&b, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
        }
        if (meta.lengthSeconds >= 0)
            g_variant_builder_add(&b, "{sv}", "mpris:length",
                                  g_variant_new_int64(static_cast<gint64>(meta.lengthSeconds * 1e6)));
        return g_variant_builder_end(&b);
    }

    void emitChanged(const char* property) {
        if (!bus || registrations.empty()) return;
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", property,
                              g_str_equal(property, "Metadata") ? metadataVariant() : g_variant_new_string(status.c_str()));
        g_dbus_connection_emit_signal(bus, nullptr, kObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", "org.mpris.MediaPlayer2.Player", &changed, nullptr),
                                      nullptr);
    }
};

NowPlaying& NowPlaying::shared() {
    static NowPlaying* instance = new NowPlaying;  // lives as long as the bus connection may call it
    return *instance;
}

NowPlaying::NowPlaying() : d(std::make_unique<Impl>()) { d->node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr); }

NowPlaying::~NowPlaying() {
    d->release();
    g_dbus_node_info_unref(d->node);
}

void NowPlaying::publish(const std::string& name, const std::string& identity, const std::string& desktopEntry) {
    d->release();
    d->identity = identity;
    d->desktopEntry = desktopEntry;
    std::string busName = "org.mpris.MediaPlayer2." + name;
    d->owner = g_bus_own_name(
        G_BUS_TYPE_SESSION, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        +[](GDBusConnection* c, const char*, gpointer data) { static_cast<Impl*>(data)->acquired(c); },
        +[](GDBusConnection*, const char*, gpointer data) { static_cast<Impl*>(data)->held = true; },
        +[](GDBusConnection*, const char*, gpointer data) { static_cast<Impl*>(data)->held = false; }, d.get(),
        nullptr);
}

void NowPlaying::unpublish() { d->release(); }

bool NowPlaying::isPublished() const { return d->held; }

void NowPlaying::setCommandHandler(std::function<void(RemoteCommand)> handler) { d->handler = std::move(handler); }

void NowPlaying::setPlaybackStatus(const std::string& status) {
    if (status == d->status) return;
    d->status = status;
    d->emitChanged("PlaybackStatus");
}

const std::string& NowPlaying::playbackStatus() const { return d->status; }

void NowPlaying::setMetadata(const Metadata& metadata) {
    if (metadata == d->meta) return;
    d->meta = metadata;
    d->emitChanged("Metadata");
}

const NowPlaying::Metadata& NowPlaying::metadata() const { return d->meta; }

}  // namespace kit
