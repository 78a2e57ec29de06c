#pragma once
#include <optional>

#include "kit/ui/View.h"

namespace kit {

enum class ProgressViewStyle { Default, Bar };

// A bar showing progress from 0 to 1. Subclasses that draw it their own way override drawRect.
class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
    explicit ProgressView(const Rect& frame);

    float progress() const { return value; }
    void setProgress(float p, bool animated = false);
    ProgressViewStyle progressViewStyle() const { return style; }
    void setProgressViewStyle(ProgressViewStyle s) { style = s; }
    std::optional<Color> progressTintColor() const { return progressTint; }
    void setProgressTintColor(std::optional<Color> c);
    std::optional<Color> trackTintColor() const { return trackTint; }
    void setTrackTintColor(std::optional<Color> c);

    Size sizeThatFits(Size size) const override { return {size.width > 0 ? size.width : 150, 2}; }
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    float value = 0;
    ProgressViewStyle style;
    std::optional<Color> progressTint, trackTint;
};

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// The spinning wheel: only its animating state matters to the model; hidden when stopped
// unless told otherwise.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }
    bool hidesWhenStopped() const { return hidesStopped; }
    void setHidesWhenStopped(bool h);
    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle s);
    std::optional<Color> color() const { return tint; }
    void setColor(std::optional<Color> c);

    Size sizeThatFits(Size) const override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    ActivityIndicatorViewStyle style;
    bool animating = false, hidesStopped = true;
    std::optional<Color> tint;
};

}  // namespace kit
