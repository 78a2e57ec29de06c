#pragma once
#include <array>

#include "kit/ui/Slider.h"

// The players' position slider. While the finger is held, each move changes the value by the
// horizontal movement as a fraction of the track, times the value range, times a speed factor
// chosen by how far the finger has moved up or down from where the touch began: 1 from 0
// points, 0.5, 0.25 and 0.1 from the next three distances (0, 50, 100, 150 on phones; the
// players set 0, 100, 200, 300 on tablets).
class ScrubbingSlider : public kit::Slider {
public:
    explicit ScrubbingSlider(const kit::Rect& frame = {});
    std::string className() const override { return "ScrubbingSlider"; }

    float scrubbingSpeed() const { return speed; }
    const std::array<float, 4>& scrubbingSpeeds() const { return speeds; }
    const std::array<double, 4>& scrubbingSpeedChangePositions() const { return positions; }
    void setScrubbingSpeedChangePositions(const std::array<double, 4>& p) { positions = p; }

    bool beginTrackingWithTouch(const kit::Touch& touch) override;
    bool continueTrackingWithTouch(const kit::Touch& touch) override;
    void endTrackingWithTouch(const kit::Touch& touch) override;

private:
    float speedForDistance(double distance) const;

    std::array<float, 4> speeds{1.0f, 0.5f, 0.25f, 0.1f};
    std::array<double, 4> positions{0, 50, 100, 150};
    float speed = 1.0f;
    kit::Point began;
};
