#pragma once
#include <map>
#include <memory>
#include <optional>

#include "kit/ui/Control.h"

namespace kit {

class Image;

// A slider from minimumValue to maximumValue. Tracking a touch moves the value to the finger's
// place on the track; value-changed goes out while it moves (continuous) or at the end.
class Slider : public Control {
public:
    explicit Slider(const Rect& frame = {});

    float value() const { return current; }
    void setValue(float v, bool animated = false);
    float minimumValue() const { return minimum; }
    void setMinimumValue(float v);
    float maximumValue() const { return maximum; }
    void setMaximumValue(float v);
    bool isContinuous() const { return continuous; }
    void setContinuous(bool c) { continuous = c; }
    std::optional<Color> minimumTrackTintColor() const { return minTint; }
    void setMinimumTrackTintColor(std::optional<Color> c);
    std::optional<Color> maximumTrackTintColor() const { return maxTint; }
    void setMaximumTrackTintColor(std::optional<Color> c);
    std::optional<Color> thumbTintColor() const { return thumbTint; }
    void setThumbTintColor(std::optional<Color> c);
    void setThumbImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<Image> thumbImageForState(unsigned state) const;
    void setMinimumTrackImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
    void setMaximumTrackImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);

    // The track in the slider's bounds, and the value at a point on it.
    Rect trackRect() const;
    float valueAtPoint(Point p) const;

    bool beginTrackingWithTouch(const Touch& touch) override;
    bool continueTrackingWithTouch(const Touch& touch) override;
    void endTrackingWithTouch(const Touch& touch) override;
    Size sizeThatFits(Size size) const override { return {size.width > 0 ? size.width : 118, 31}; }
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    float current = 0, minimum = 0, maximum = 1;
    bool continuous = true;
    std::optional<Color> minTint, maxTint, thumbTint;
    std::map<unsigned, std::shared_ptr<Image>> thumbs, minTracks, maxTracks;
};

}  // namespace kit
