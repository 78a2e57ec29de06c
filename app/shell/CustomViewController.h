#pragma once
#include <memory>

#include "kit/ui/NavigationController.h"

// The app's navigation stack. "Landscape Lock Switch" "YES" keeps it (and the screens on it) in
// the two landscape orientations; any other value allows all four.
class CustomViewController : public kit::NavigationController {
public:
    explicit CustomViewController(std::shared_ptr<kit::ViewController> root = nullptr)
        : kit::NavigationController(std::move(root)) {}

    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotate() override { return true; }
    kit::InterfaceOrientation preferredInterfaceOrientationForPresentation() override { return interfaceOrientation(); }
    std::string className() const override { return "CustomViewController"; }
};
