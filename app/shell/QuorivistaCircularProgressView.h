#pragma once
#include "kit/ui/ProgressView.h"

// A progress view drawn as a pie: a faint dark disc with a white rim, filled clockwise in white
// from twelve o'clock as the progress grows.
class QuorivistaCircularProgressView : public kit::ProgressView {
public:
    using kit::ProgressView::ProgressView;

    void drawRect(const kit::Rect& rect, kit::GraphicsContext& context) override;
    std::string className() const override { return "QuorivistaCircularProgressView"; }
};
