#include "kit/ui/ActionSheet.h"

#include <algorithm>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

namespace kit {

ActionSheet::ActionSheet(std::optional<std::string> title, ActionSheetDelegate* delegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : sheetDelegate(delegate) {
    titleText = title.value_or("");
    titleLabel = std::make_shared<Label>();
    titleLabel->setFont(Font::systemFontOfSize(13));
    titleLabel->setTextColor(Color(0.56, 0.56, 0.58));
    titleLabel->setTextAlignment(TextAlignment::Center);
    titleLabel->setNumberOfLines(0);
    addSubview(titleLabel);
    if (destructiveButtonTitle) {
        titles.push_back(*destructiveButtonTitle);
        destructiveIndex = 0;
    }
    for (auto& t : otherButtonTitles) titles.push_back(t);
    if (cancelButtonTitle) {
        titles.push_back(*cancelButtonTitle);
        cancelIndex = int(titles.size()) - 1;
    }
    rebuildButtons();
}

void ActionSheet::setActionSheetStyle(ActionSheetStyle s) {
    sheetStyle = s;
    setNeedsDisplay();
}

bool ActionSheet::isPopoverStyle() const {
    return Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad &&
           (anchor == AnchorKind::Rect || anchor == AnchorKind::BarButtonItem);
}

void ActionSheet::present(View* inView, AnchorKind kind, const Rect& windowRect) {
    if (isPresented()) return;
    auto keep = sharedView();
    anchor = kind;
    anchorInWindow = windowRect;
    if (auto* d = sheetDelegate.get()) d->willPresentActionSheet(*this);
    Window* w = inView ? inView->window() : nullptr;
    presentIn(w);
    if (!isPresented()) return;
    setBackgroundColor(isPopoverStyle() ? Color::clearColor() : Color(0, 0, 0, 0.4));
    if (cancelIndex >= 0 && cancelIndex < int(buttons.size())) buttons[cancelIndex]->setHidden(isPopoverStyle());
    layoutContent();
    dispatchMain([token = lifeToken(), this] {
        if (token.expired() || !isPresented()) return;
        if (auto* d = sheetDelegate.get()) d->didPresentActionSheet(*this);
    });
}

void ActionSheet::showInView(View* view) {
    present(view, AnchorKind::View, view ? view->convertRectToView(view->bounds(), nullptr) : Rect());
}

void ActionSheet::showFromRectInViewAnimated(const Rect& rect, View* view, bool) {
    present(view, AnchorKind::Rect, view ? view->convertRectToView(rect, nullptr) : rect);
}

void ActionSheet::showFromBarButtonItemAnimated(BarButtonItem* item, bool) {
    View* host = item ? item->hostView() : nullptr;
    present(host ? host : Application::sharedApplication().keyWindow(), AnchorKind::BarButtonItem,
            item ? item->frameInWindow() : Rect());
}

void ActionSheet::showFromToolbar(Toolbar* toolbar) {
    present(toolbar, AnchorKind::Toolbar, toolbar ? toolbar->convertRectToView(toolbar->bounds(), nullptr) : Rect());
}

void ActionSheet::tappedOutside() {
    if (isPopoverStyle() || Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Phone) {
        auto keep = sharedView();
        clicked(cancelIndex);
        dismissWithClickedButtonIndexAnimated(cancelIndex, true);
    }
}

void ActionSheet::clicked(int index) {
    if (auto* d = sheetDelegate.get()) d->actionSheetClickedButtonAtIndex(*this, index);
}
void ActionSheet::willDismiss(int index) {
    if (auto* d = sheetDelegate.get()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}
void ActionSheet::didDismiss(int index) {
    if (auto* d = sheetDelegate.get()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

void ActionSheet::layoutContent() {
    Rect b = bounds();
    bool popover = isPopoverStyle();
    double w = popover ? 272 : std::min(b.width() - 16, 400.0);
    titleLabel->setText(titleText);
    double titleH = titleText.empty() ? 0 : titleLabel->font().sizeOfText(titleText, w - 32).height + 24;
    int shown = 0;
    for (int i = 0; i < int(buttons.size()); ++i)
        if (!buttons[i]->isHidden()) ++shown;
    double h = titleH + 44.0 * shown + (!popover && cancelIndex >= 0 ? 8 : 0);
    Rect box;
    if (popover) {
        double x = std::clamp(anchorInWindow.midX() - w / 2, 8.0, std::max(8.0, b.width() - w - 8));
        double y = anchorInWindow.maxY() + 8;
        if (y + h > b.height()) y = std::max(8.0, anchorInWindow.minY() - 8 - h);
        box = Rect(x, y, w, h);
    } else {
        box = Rect(b.midX() - w / 2, b.maxY() - h - 8, w, h);
    }
    setContentFrame(box);
    titleLabel->setFrame(titleText.empty() ? Rect() : Rect(box.x() + 16, box.y() + 12, w - 32, titleH - 24));
    double y = box.y() + titleH;
    for (int i = 0; i < int(buttons.size()); ++i) {
        if (i == cancelIndex || buttons[i]->isHidden()) continue;
        buttons[i]->setFrame(Rect(box.x(), y, w, 44));
        y += 44;
    }
    if (cancelIndex >= 0 && cancelIndex < int(buttons.size()) && !buttons[cancelIndex]->isHidden())
        buttons[cancelIndex]->setFrame(Rect(box.x(), y + 8, w, 44));
}

}  // namespace kit
