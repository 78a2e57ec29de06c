#include "app/settings/SubtitleFontSizeController.h"

#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Slider.h"

namespace {

constexpr double kSampleGrowth = 8;

kit::Font sampleFont(float size) { return kit::Font::fontWithNameSize("Arial", size + kSampleGrowth); }

}  // namespace

kit::Size SubtitleFontSizeController::parentSize() {
    if (auto* nav = navigationController()) return nav->view()->bounds().size;
    if (auto* parent = view()->superview()) return parent->bounds().size;
    return view()->bounds().size;
}

void SubtitleFontSizeController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    view()->setBackgroundColor(kit::Color::grayColor());
    auto [w, h] = parentSize();

    bool sevenOrLater = kit::Device::currentDevice().compareSystemVersion("7") >= 0;
    slider = std::make_shared<kit::Slider>(sevenOrLater ? kit::Rect(50, 70, w - 40, 20) : kit::Rect(20, 50, w - 40, 20));
    slider->setMinimumValue(12);
    slider->setMaximumValue(40);
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    slider->setValue(defaults.hasKey(settings::kSubtitleFontSize)
                         ? float(defaults.integerForKey(settings::kSubtitleFontSize))
                         : 20.0f);
    slider->addTarget(this, &SubtitleFontSizeController::changeFontSize, kit::ControlEventValueChanged);
    view()->addSubview(slider);

    label = std::make_shared<kit::Label>(kit::Rect(20, 80, w - 40, h - 180));
    label->setLineBreakMode(kit::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setText("Hello, welcome to Quorivista!\nABCDEFGHIJKLMNOPQRSTUVWXYZ");
    label->setTextColor(kit::Color::blueColor());
    label->setFont(sampleFont(slider->value()));
    label->setCornerRadius(8);
    label->setClipsToBounds(true);
    view()->addSubview(label);

    settings::applyColorSchemeToScreen(*view());
}

void SubtitleFontSizeController::changeFontSize(kit::Slider* sender) {
    if (sender) label->setFont(sampleFont(sender->value()));
}

void SubtitleFontSizeController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::ViewController::didRotateFromInterfaceOrientation(from);
    auto [w, h] = parentSize();
    label->setFrame({20, 80, w - 40, h - 180});
    slider->setFrame({20, 50, w - 40, 20});
}

void SubtitleFontSizeController::viewWillDisappear(bool) {
    int size = int(slider->value() + 0.5f);
    kit::UserDefaults::standardUserDefaults().setObject(settings::kSubtitleFontSize,
                                                         kit::Value(kit::text::format("%d", size)));
    kit::ViewController::viewWillDisappear(true);
}
