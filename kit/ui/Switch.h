#pragma once
#include <optional>

#include "kit/ui/Control.h"

namespace kit {

// An on/off switch of the toolkit's fixed size (51 x 31 points, whatever frame it is given).
// A tap turns it and sends value-changed.
class Switch : public Control {
public:
    explicit Switch(const Rect& frame = {});

    bool isOn() const { return on; }
    void setOn(bool on, bool animated = false);
    std::optional<Color> onTintColor() const { return onTint; }
    void setOnTintColor(std::optional<Color> c);

    void setFrame(const Rect& frame) override;
    void endTrackingWithTouch(const Touch& touch) override;
    Size sizeThatFits(Size) const override { return {51, 31}; }
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    bool on = false;
    std::optional<Color> onTint;
};

}  // namespace kit
