#include "app/shell/QuorivistaSectionHeaderView.h"

#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Label.h"

QuorivistaSectionHeaderView::QuorivistaSectionHeaderView(const kit::Rect& frame, const std::string& title,
                                                         int sectionIndex, bool isOpened,
                                                         QuorivistaSectionHeaderViewDelegate* d)
    : kit::View(frame), section(sectionIndex), opened(isOpened), headerDelegate(d) {
    auto tap = std::make_shared<kit::TapGestureRecognizer>(this, &QuorivistaSectionHeaderView::toggleAction);
    addGestureRecognizer(tap);
    setUserInteractionEnabled(true);

    kit::Rect titleFrame = bounds();
    titleFrame.origin.x += 30;
    titleFrame.size.width -= 30;
    titleLabel = std::make_shared<kit::Label>(titleFrame);
    titleLabel->setText(title);
    titleLabel->setFont(kit::Font::boldSystemFontOfSize(17));
    titleLabel->setTextColor(kit::Color::whiteColor());
    titleLabel->setBackgroundColor(kit::Color::clearColor());
    addSubview(titleLabel);

    disclosureButton = kit::Button::buttonWithType(kit::ButtonType::Custom);
    disclosureButton->setFrame({0, 0, 30, 30});
    disclosureButton->setTitle("▸", kit::ControlStateNormal);
    disclosureButton->setTitle("▾", kit::ControlStateSelected);
    disclosureButton->setTitleColor(kit::Color::blackColor(), kit::ControlStateNormal);
    disclosureButton->setTitleColor(kit::Color::blackColor(), kit::ControlStateSelected);
    disclosureButton->setUserInteractionEnabled(false);
    disclosureButton->setSelected(isOpened);
    addSubview(disclosureButton);

    setBackgroundColor(kit::Color(176 / 255.0, 196 / 255.0, 222 / 255.0, 1));
    setAlpha(0.6);
}

void QuorivistaSectionHeaderView::toggleAction() {
    disclosureButton->setSelected(!disclosureButton->isSelected());
    auto* d = headerDelegate.get();
    if (!d) return;
    if (disclosureButton->isSelected())
        d->sectionHeaderViewSectionOpened(*this, section);
    else
        d->sectionHeaderViewSectionClosed(*this, section);
}
