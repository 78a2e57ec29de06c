#pragma once
#include <memory>
#include <string>

#include "kit/ui/OverlayView.h"

namespace kit {

class Label;

// A short message that shows over the window and goes by itself after its duration. It does not
// take taps: the screen below stays usable.
class Toast : public OverlayView {
public:
    explicit Toast(std::string text, double duration = 2.0);
    // Shows a toast over the key window (or the window of the view) and returns it.
    static std::shared_ptr<Toast> showText(std::string text, double duration = 2.0, View* inView = nullptr);

    const std::string& text() const { return message; }
    double duration() const { return seconds; }
    void show(View* inView = nullptr);
    void layoutContent() override;

private:
    std::string message;
    double seconds;
    std::shared_ptr<Label> label;
};

}  // namespace kit
