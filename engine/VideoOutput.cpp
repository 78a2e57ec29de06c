#include "engine/VideoOutput.h"

#include "engine/VideoDisplay.h"

namespace engine {

VideoOutput::VideoOutput() : state(std::make_shared<State>()) { state->id = display::registerOutput(state); }

VideoOutput::~VideoOutput() { display::unregisterOutput(state->id); }

namespace {
// The memory output's callbacks, which the engine's display never calls: it converts into frames
// of its own. They make libvlc choose the memory output (which the display stands in for), with
// no window and no hardware decoding.
void* noPicture(void*, void** planes) {
    planes[0] = nullptr;
    return nullptr;
}
}  // namespace

void VideoOutput::attach(libvlc_media_player_t* player) {
    libvlc_video_set_callbacks(player, noPicture, nullptr, nullptr, reinterpret_cast<void*>(state->id));
}

void VideoOutput::setSink(std::weak_ptr<kit::VideoFrameSink> s) {
    std::lock_guard lock(state->m);
    state->sink = std::move(s);
}

void VideoOutput::setRetinaDisplay(int flag) { state->retina = flag; }
int VideoOutput::retinaDisplay() const { return state->retina; }

void VideoOutput::setRate(float rate) { state->rate = rate; }
void VideoOutput::discontinuity() { state->jumped = true; }

std::uint64_t VideoOutput::framesDelivered() const { return state->delivered; }
std::uint64_t VideoOutput::framesDropped() const { return state->dropped; }

std::pair<unsigned, unsigned> VideoOutput::outputSize() const {
    std::lock_guard lock(state->m);
    return {state->width, state->height};
}

}  // namespace engine
