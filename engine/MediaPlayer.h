#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Media.h"
#include "engine/VideoOutput.h"
#include "kit/ui/VideoFrameSink.h"

namespace engine {

enum class MediaPlayerState { Stopped, Opening, Buffering, Ended, Error, Playing, Paused };

class MediaPlayer;

// Told about the player's state and time on the main loop. Non-owning: the owner clears it.
class MediaPlayerDelegate {
public:
    virtual ~MediaPlayerDelegate() = default;
    virtual void mediaPlayerStateChanged(MediaPlayer& player) = 0;
    virtual void mediaPlayerTimeChanged(MediaPlayer& player) = 0;
};

// A time in milliseconds and the engine's text for it: minutes and seconds ("01:05"), with the
// hours in front from one hour on ("1:02:03"), a "-" in front of negative values that are not
// zero seconds, and "--:--" for no value.
struct Time {
    std::optional<std::int64_t> value;
    std::string stringValue() const;
};

// A title or chapter of the item ("Title 1", "Chapter 3" when the item names none).
struct TitleDescription {
    std::string name;
    std::int64_t duration = 0;  // milliseconds
};

// The engine's player object: plays one media at a time through its own engine instance, made
// from the start-up options the player screen passes. Main thread only; libvlc's events come
// back on the main loop, and nothing is called on libvlc from inside its own callbacks.
class MediaPlayer {
public:
    explicit MediaPlayer(const std::vector<std::string>& options = {});
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // False when libvlc refused the options (the error is logged); such a player does nothing.
    bool isValid() const { return player != nullptr; }

    // Stops every player that still exists, for the program's end: libvlc's threads must not
    // outlive main, or they run on while the process unloads libvlc's plugins.
    static void stopAll();

    void setDelegate(MediaPlayerDelegate* d) { delegate = d; }
    MediaPlayerDelegate* getDelegate() const { return delegate; }

    // Where the pictures go; nothing detaches the video while playback goes on.
    void setDrawable(const std::shared_ptr<kit::VideoFrameSink>& sink);

    void setMedia(std::shared_ptr<Media> media);
    std::shared_ptr<Media> media() const { return current; }

    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    MediaPlayerState state() const { return currentState; }

    // Position as a fraction of the length, 0 to 1.
    float position() const;
    void setPosition(float fraction);
    Time time() const;
    void setTime(std::int64_t milliseconds);
    Time remainingTime() const;  // time minus length, negative
    std::int64_t length() const;  // milliseconds, -1 when unknown
    void jumpForward(int seconds);
    void jumpBackward(int seconds);

    float rate() const;
    void setRate(float rate);

    int audioVolume() const;  // 0 to 200
    void setAudioVolume(int volume);
    int audioChannel() const;  // 0 default, 1 stereo, 2 reverse stereo, 3 left, 4 right
    void setAudioChannel(int channel);

    // Tracks as the engine lists them; position 0 is its entry for no track ("Disable", -1).
    std::vector<std::string> audioTrackNames() const;
    std::vector<int> audioTrackIndexes() const;
    int currentAudioTrackIndex() const;
    void setCurrentAudioTrackIndex(int identifier);
    std::vector<std::string> videoSubTitlesNames() const;
    std::vector<int> videoSubTitlesIndexes() const;
    int currentVideoSubTitleIndex() const;
    void setCurrentVideoSubTitleIndex(int identifier);
    // Adds a subtitle file to the playing item and shows it; false when the engine refuses.
    bool openVideoSubTitlesFromFile(const std::string& path);

    // Delays in milliseconds; positive plays the audio (or shows the subtitles) later.
    std::int64_t audioDelay() const;
    void setAudioDelay(std::int64_t milliseconds);
    std::int64_t subtitleDelay() const;
    void setSubtitleDelay(std::int64_t milliseconds);

    // "16:9", "4:3"...; empty for none.
    std::string videoAspectRatio() const;
    void setVideoAspectRatio(const std::string& ratio);
    std::string videoCropGeometry() const;
    void setVideoCropGeometry(const std::string& geometry);
    // "linear" and the engine's other filters; empty for none.
    void setDeinterlaceFilter(const std::string& filter);

    // Writes the current picture as a PNG file; width or height 0 keeps the ratio.
    bool saveVideoSnapshotAt(const std::string& path, unsigned width, unsigned height);

    std::vector<TitleDescription> titles() const;
    int currentTitleIndex() const;
    void setCurrentTitleIndex(int index);
    std::vector<TitleDescription> chaptersForTitleIndex(int title) const;
    int currentChapterIndex() const;
    void setCurrentChapterIndex(int index);

    // The added operations. The first four need the current input (from play until stop); without
    // one they change nothing and the engine's last error for the thread is "No active input".
    int PassDeviceRootPath(const std::string& path);  // 0, or -1 without an input
    void setOutlineColor(std::int32_t index);
    void setVideoSubIndex(std::uint64_t index);
    void setAudioTrackIndex(std::uint64_t index);
    void setRetinaDisplay(std::int32_t flag);  // on the player itself; read when an output opens

    // The engine's last error for the calling thread ("" for none).
    static std::string lastError();

    // Frames delivered and dropped, and the size of the open video output.
    const VideoOutput& videoOutput() const { return *output; }
    // How many times the audio output failed to start (tests): once per item, or a few more
    // in the burst before the item goes on without sound.
    int audioOutputFailures() const;
    // The libvlc player, for what this class does not cover (tests capture the sound through it).
    libvlc_media_player_t* handle() const { return player.get(); }

    struct Link;  // what libvlc's callbacks reach the player through

    // Internal: what libvlc's callbacks and the subtitle search bring back to the main loop.
    void handleEvent(int type, std::uint64_t generation, int esType, int esId, float number);
    void subtitlesDetected(std::uint64_t generation, const std::vector<std::string>& paths);
    void audioOutputFailed(std::uint64_t generation);

private:
    struct InputVariables {
        std::string subRootPath;
        int subSettingIndex = -1;
        int audioSettingIndex = 0;
        int audioCount = 0;
        int videoCount = 0;
        int subCount = 0;
        bool detectionStarted = false;
    };

    bool hasInput() const;
    void beginInput();
    void endInput();
    void streamAnnounced(int esType, int esId);
    void startSubtitleDetection();
    void attachEvents();
    void detachEvents();

    MediaPlayerDelegate* delegate = nullptr;
    InstanceHandle instance;
    std::unique_ptr<VideoOutput> output;
    PlayerHandle player;
    std::shared_ptr<Link> link;
    std::shared_ptr<Media> current;
    MediaPlayerState currentState = MediaPlayerState::Stopped;
    std::uint64_t generation = 0;
    InputVariables input;
    std::string configuredAudioOutput;  // the player's own list of audio outputs
    bool audioSilenced = false;          // the current item's sound goes to a silent output
};

}  // namespace engine
