#pragma once
#include "kit/ui/ProgressView.h"

// A progress view drawn as a pie: a faint dark disc with a white rim, filled in white from twelve
// o'clock as the progress grows, along the platform's clockwise arc (which, with the y axis
// pointing down, passes nine o'clock first).
class QuorivistaCircularProgressView : public kit::ProgressView {
public:
    using kit::ProgressView::ProgressView;

    void drawRect(const kit::Rect& rect, kit::GraphicsContext& context) override;
    std::string className() const override { return "QuorivistaCircularProgressView"; }
};
