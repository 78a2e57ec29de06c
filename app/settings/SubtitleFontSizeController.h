#pragma once
#include <memory>

#include "kit/ui/ViewController.h"

namespace kit {
class Label;
class Slider;
}  // namespace kit

// The subtitle size: a slider from 12 to 40 over a sample text drawn 8 points larger. Nothing
// is stored while the slider moves; leaving the screen stores the rounded value under
// "Subtitle FontSize".
class SubtitleFontSizeController : public kit::ViewController {
public:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }
    unsigned supportedInterfaceOrientations() override { return kit::InterfaceOrientationMaskAll; }
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;

    void changeFontSize(kit::Slider* sender);

    std::shared_ptr<kit::Slider> sizeSlider() const { return slider; }
    std::shared_ptr<kit::Label> sampleLabel() const { return label; }

private:
    kit::Size parentSize();
    std::shared_ptr<kit::Slider> slider;
    std::shared_ptr<kit::Label> label;
};
