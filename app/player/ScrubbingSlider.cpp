#include "app/player/ScrubbingSlider.h"

#include <algorithm>
#include <cmath>

ScrubbingSlider::ScrubbingSlider(const kit::Rect& frame) : kit::Slider(frame) {}

float ScrubbingSlider::speedForDistance(double distance) const {
    float s = speeds[0];
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (distance >= positions[i]) s = speeds[i];
    return s;
}

bool ScrubbingSlider::beginTrackingWithTouch(const kit::Touch& touch) {
    began = touch.location;
    speed = speeds[0];
    return kit::Slider::beginTrackingWithTouch(touch);
}

bool ScrubbingSlider::continueTrackingWithTouch(const kit::Touch& touch) {
    speed = speedForDistance(std::fabs(touch.location.y - began.y));
    const double width = trackRect().width();
    if (width <= 0) return true;
    const double dx = touch.location.x - touch.previousLocation.x;
    const float before = value();
    const double range = maximumValue() - minimumValue();
    setValue(static_cast<float>(std::clamp(value() + dx / width * range * speed, double(minimumValue()),
                                           double(maximumValue()))));
    if (isContinuous() && value() != before) sendActionsForControlEvents(kit::ControlEventValueChanged);
    return true;
}

void ScrubbingSlider::endTrackingWithTouch(const kit::Touch& touch) {
    // The release moves nothing: the value is where the moves left it.
    if (touch.location.x != touch.previousLocation.x || touch.location.y != touch.previousLocation.y)
        continueTrackingWithTouch(touch);
    if (!isContinuous()) sendActionsForControlEvents(kit::ControlEventValueChanged);
    speed = speeds[0];
}
