#include "kit/ui/ButtonSheetView.h"

#include <algorithm>

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"

namespace kit {

int ButtonSheetView::addButtonWithTitle(std::string title) {
    titles.push_back(std::move(title));
    rebuildButtons();
    return int(titles.size()) - 1;
}

std::string ButtonSheetView::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < int(titles.size()) ? titles[index] : std::string();
}

void ButtonSheetView::setCancelButtonIndex(int i) {
    cancelIndex = i;
    rebuildButtons();
}

void ButtonSheetView::setDestructiveButtonIndex(int i) {
    destructiveIndex = i;
    rebuildButtons();
}

int ButtonSheetView::firstOtherButtonIndex() const {
    for (int i = 0; i < int(titles.size()); ++i)
        if (i != cancelIndex && i != destructiveIndex) return i;
    return -1;
}

void ButtonSheetView::setTitle(std::string t) {
    titleText = std::move(t);
    setNeedsLayout();
    setNeedsDisplay();
}

std::shared_ptr<Button> ButtonSheetView::buttonAtIndex(int index) const {
    return index >= 0 && index < int(buttons.size()) ? buttons[index] : nullptr;
}

void ButtonSheetView::rebuildButtons() {
    for (auto& b : buttons) b->removeFromSuperview();
    buttons.clear();
    for (int i = 0; i < int(titles.size()); ++i) {
        auto b = Button::buttonWithType(ButtonType::System);
        b->setTitle(titles[i]);
        if (i == destructiveIndex) b->setTitleColor(Color(1, 0.23, 0.19));
        if (i == cancelIndex) b->titleLabel()->setFont(Font::boldSystemFontOfSize(17));
        b->addAction(Action::guarded(this, [this, i](Object*) { pressButtonAtIndex(i); }), ControlEventTouchUpInside);
        buttons.push_back(b);
        addSubview(b);
    }
    setNeedsLayout();
    layoutContent();
}

bool ButtonSheetView::pressButtonAtIndex(int index) {
    if (dismissing || !isPresented()) return false;
    if (index >= int(titles.size()) || (index >= 0 && !isButtonEnabled(index))) return false;
    auto keep = sharedView();
    clicked(index);
    dismissWithClickedButtonIndexAnimated(index, true);
    return true;
}

bool ButtonSheetView::pressButtonWithTitle(const std::string& title) {
    auto it = std::find(titles.begin(), titles.end(), title);
    if (it == titles.end()) return false;
    return pressButtonAtIndex(int(it - titles.begin()));
}

void ButtonSheetView::dismissWithClickedButtonIndexAnimated(int index, bool) {
    if (dismissing || !isPresented()) return;
    auto keep = sharedView();
    dismissing = true;
    willDismiss(index);
    beforeDismiss();
    dismissOverlay();
    dismissing = false;
    didDismiss(index);
}

}  // namespace kit
