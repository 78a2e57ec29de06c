#pragma once
#include "kit/ui/ViewController.h"

// The cover over the app while the passcode prompt is up; its first two subviews are the
// prompt's label and text field.
class MaskViewController : public kit::ViewController {
public:
    unsigned supportedInterfaceOrientations() override { return kit::InterfaceOrientationMaskAll; }
    bool shouldAutorotate() override { return true; }
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation o) override { return kit::isPortrait(o); }
    // Keeps the label and the field centred across the coming orientation, at 60 and 100 points.
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    std::string className() const override { return "MaskViewController"; }

    // The width of the app's window in an orientation, whichever way the window is turned now.
    static double windowWidthFor(kit::InterfaceOrientation o);
};
