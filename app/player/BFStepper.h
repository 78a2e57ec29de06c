#pragma once
#include <memory>

#include "kit/ui/Control.h"

namespace kit {
class Button;
class ImageView;
}  // namespace kit

// A small stepper of two segments: a tap on a segment is one step; holding it repeats the step
// every 0.1 s after the first 0.5 s. Each step sends value-changed with `value` already telling
// the direction: 1 for the left segment (which shows the minus sign), -1 for the right one
// (which shows the plus sign). The control is always 140 × 47 points.
class BFStepper : public kit::Control {
public:
    explicit BFStepper(const kit::Rect& frame = {});
    ~BFStepper() override;
    std::string className() const override { return "BFStepper"; }

    void setFrame(const kit::Rect& frame) override;

    const std::shared_ptr<kit::Button>& plusButton() const { return plus; }
    const std::shared_ptr<kit::Button>& minusButton() const { return minus; }
    const std::shared_ptr<kit::ImageView>& plusImage() const { return plusSign; }
    const std::shared_ptr<kit::ImageView>& minusImage() const { return minusSign; }
    int value() const { return stepValue; }
    int longTapLoopValue = 0;

    void didPressPlusButton();
    void didPressMinusButton();
    void didBeginPlusLongTap();
    void didBeginMinusLongTap();
    void didEndLongTap();
    void backgroundLongTapLoop();
    void longTapLoop();

    static constexpr double kWidth = 140, kHeight = 47;

private:
    void commonInit();
    void beginLongTap(int direction, double delay);

    std::shared_ptr<kit::Button> plus, minus;
    std::shared_ptr<kit::ImageView> plusSign, minusSign;
    int stepValue = 0;
};
