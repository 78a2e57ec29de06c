#pragma once
#include <functional>
#include <memory>
#include <string>

namespace kit {

// What the desktop's media controls ask for: the phone's remote-control commands.
enum class RemoteCommand { Play, Pause, TogglePlayPause, Stop, NextTrack, PreviousTrack };

// The app on the desktop's now-playing controls and media keys: an MPRIS player
// (org.mpris.MediaPlayer2 and its Player interface) on the session bus. Its commands (Play,
// Pause, PlayPause, Stop, Next, Previous) reach the command handler on the main loop. Without a
// session bus, or when another program holds the name, nothing is published and nothing else
// changes.
class NowPlaying {
public:
    static NowPlaying& shared();

    // Asks for "org.mpris.MediaPlayer2.<name>" on the session bus; `desktopEntry` names the
    // program's desktop entry (without ".desktop").
    void publish(const std::string& name, const std::string& identity, const std::string& desktopEntry);
    void unpublish();
    // Whether the bus name is held (the controls can reach the app).
    bool isPublished() const;

    void setCommandHandler(std::function<void(RemoteCommand)> handler);
    // "Playing", "Paused" or "Stopped", as the controls show it.
    void setPlaybackStatus(const std::string& status);
    const std::string& playbackStatus() const;

    // What is playing, as the controls show it (empty texts and a negative length are left out).
    struct Metadata {
        std::string title, album, artist;
        double lengthSeconds = -1;
        bool operator==(const Metadata&) const = default;
    };
    void setMetadata(const Metadata& metadata);
    const Metadata& metadata() const;

    struct Impl;

private:
    NowPlaying();
    ~NowPlaying();
    std::unique_ptr<Impl> d;
};

}  // namespace kit
