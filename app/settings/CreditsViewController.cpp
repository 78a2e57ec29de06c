#include "app/settings/CreditsViewController.h"

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"

namespace {
constexpr double kMargin = 10;
}

CreditsViewController::CreditsViewController(std::string name) : interfaceName(std::move(name)) {}

void CreditsViewController::loadView() {
    auto root = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 460));
    root->setBackgroundColor(kit::Color::groupTableViewBackgroundColor());
    root->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    auto size = root->bounds().size;
    textView = std::make_shared<kit::TextView>(
        kit::Rect(kMargin, kMargin, size.width - 2 * kMargin, size.height - 2 * kMargin));
    textView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    textView->setEditable(false);
    textView->setFont(kit::Font::systemFontOfSize(14));
    textView->setBackgroundColor(kit::Color::whiteColor());
    auto path = kit::Paths::resources() + "/interface/" + interfaceName + ".txt";
    textView->setText(kit::FileManager::readFile(path).value_or(""));
    root->addSubview(textView);
    setView(root);
}

void CreditsViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    textView->setCornerRadius(8);
    textView->setClipsToBounds(true);
}
