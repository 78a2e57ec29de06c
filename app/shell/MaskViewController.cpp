#include "app/shell/MaskViewController.h"

#include <algorithm>

#include "kit/ui/Application.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

double MaskViewController::windowWidthFor(kit::InterfaceOrientation o) {
    auto* window = kit::Application::sharedApplication().keyWindow();
    if (!window) return 0;
    auto size = window->frame().size;
    // The window turns with the interface: the long side is the width in landscape.
    return kit::isLandscape(o) ? std::max(size.width, size.height) : std::min(size.width, size.height);
}

void MaskViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) {
    kit::ViewController::willRotateToInterfaceOrientationDuration(o, duration);
    double w = windowWidthFor(o);
    auto& subviews = view()->subviews();
    if (subviews.size() > 0) subviews[0]->setCenter({w / 2, 60});
    if (subviews.size() > 1) subviews[1]->setCenter({w / 2, 100});
}
