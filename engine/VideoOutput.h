#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vlc/vlc.h>

#include "kit/ui/VideoFrameSink.h"

namespace engine {

// A player's video output: libvlc shows its pictures through a video display of ours (engine/
// VideoDisplay), so its converter scales and converts each picture straight into the size it is
// shown at: the sink's size (its view's, in points, times the screen scale with "retinadisplay"
// 1), with the picture's sample aspect as the decoder delivers it, the forced aspect ratio and
// the crop applied, never larger than the stream itself. A change of any of these reaches the
// next picture. Pictures are decoded into recycled frames and handed to the sink without a copy.
class VideoOutput {
public:
    VideoOutput();
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // Makes the player show its pictures here (through its video callbacks, which name this
    // output to the engine's display); the output must outlive the player's video.
    void attach(libvlc_media_player_t* player);

    // Where frames go; nothing (frames are dropped) when the sink is gone or none is set.
    void setSink(std::weak_ptr<kit::VideoFrameSink> sink);

    // The "retinadisplay" flag: 1 gives frames at the screen's pixel scale, anything else at a
    // scale of 1 (one pixel per point). Read when an output opens.
    void setRetinaDisplay(int flag);
    int retinaDisplay() const;

    // The playback rate and a jump (seek, pause, new input): they tell a late picture the engine
    // dropped from a gap the player made.
    void setRate(float rate);
    void discontinuity();

    // The pixel scale of the screen the program shows its video on (1 unless the presenter
    // says otherwise), process-wide.
    static void setScreenScale(double scale);
    static double screenScale();

    // Frames handed to a sink so far, pictures the engine dropped as late, and the size of the
    // open output (0 × 0 when none).
    std::uint64_t framesDelivered() const;
    std::uint64_t framesDropped() const;
    std::pair<unsigned, unsigned> outputSize() const;

    struct State;  // shared with the display while it is open

private:
    std::shared_ptr<State> state;
};

}  // namespace engine
