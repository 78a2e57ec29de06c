#include "engine/VideoOutput.h"

#include "engine/VideoDisplay.h"

namespace engine {

VideoOutput::VideoOutput() : state(std::make_shared<State>()) { state->id = display::registerOutput(state); }

VideoOutput::~VideoOutput() { display::unregisterOutput(state->id); }

std::vector<std::string> VideoOutput::instanceOptions() const {
    return {std::string("--vout=") + display::kModuleName,
            std::string("--") + display::kOutputOption + "=" + std::to_string(state->id)};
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
