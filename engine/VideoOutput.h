#pragma once
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <vlc/vlc.h>

#include "kit/ui/VideoFrameSink.h"

namespace engine {

// A player's video output: libvlc decodes into our buffers ("RV32", cairo's ARGB32 layout) and
// every displayed picture is handed to the drawable's frame sink as a frame of its own. Runs on
// libvlc's video output thread; the sink is the only thing it calls.
class VideoOutput {
public:
    VideoOutput();
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // Installs the callbacks on the player; the output must outlive the player's video.
    void attach(libvlc_media_player_t* player);

    // Where frames go; nothing (frames are dropped) when the sink is gone or none is set.
    void setSink(std::weak_ptr<kit::VideoFrameSink> sink);

    // The item being played (its track list gives the picture size); held by the player.
    void setMedia(libvlc_media_t* media);

    // The "retinadisplay" flag: 1 gives frames at the screen's pixel scale, anything else at a
    // scale of 1 (the video's size divided by the screen scale). Read when an output opens.
    void setRetinaDisplay(int flag) { retina = flag; }
    int retinaDisplay() const { return retina; }

    // The pixel scale of the screen the program shows its video on (1 unless the presenter
    // says otherwise), process-wide.
    static void setScreenScale(double scale);
    static double screenScale();

    // Frames handed to a sink so far, and the size of the open output (0 × 0 when none).
    std::uint64_t framesDelivered() const { return delivered; }
    std::pair<unsigned, unsigned> outputSize() const;

private:
    static unsigned formatCallback(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                   unsigned* pitches, unsigned* lines);
    static void cleanupCallback(void* opaque);
    static void* lockCallback(void* opaque, void** planes);
    static void unlockCallback(void* opaque, void* picture, void* const* planes);
    static void displayCallback(void* opaque, void* picture);

    std::shared_ptr<kit::VideoFrame> recycledFrame();
    void pictureSize(unsigned* width, unsigned* height);

    std::atomic<int> retina{0};
    std::atomic<std::uint64_t> delivered{0};

    mutable std::mutex m;
    std::weak_ptr<kit::VideoFrameSink> sink;
    libvlc_media_t* currentMedia = nullptr;
    unsigned width = 0, height = 0, pitch = 0;
    // The buffers libvlc copies pictures into, used in turn.
    std::array<std::vector<std::uint8_t>, 2> buffers;
    std::size_t nextBuffer = 0;
    // Frames handed out before: reused once no sink holds them any more.
    std::vector<std::shared_ptr<kit::VideoFrame>> frames;
};

}  // namespace engine
