#pragma once
#include <memory>

#include "kit/ui/ViewController.h"

namespace kit {
class TextView;
}

// The acknowledgements page: a scrolling, read-only text with rounded corners. Its view is
// made from the interface file "CreditsViewController" (resources/interface), which holds the
// text.
class CreditsViewController : public kit::ViewController {
public:
    // The name of the interface file the view comes from.
    explicit CreditsViewController(std::string interfaceName = "CreditsViewController");

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }
    unsigned supportedInterfaceOrientations() override { return kit::InterfaceOrientationMaskAll; }

    kit::TextView* creditsTextView() const { return textView.get(); }

private:
    std::string interfaceName;
    std::shared_ptr<kit::TextView> textView;
};
