#include "kit/ui/AlertView.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

namespace kit {

AlertView::AlertView(std::optional<std::string> title, std::optional<std::string> message, AlertViewDelegate* delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : alertDelegate(delegate) {
    titleText = title.value_or("");
    messageText = message.value_or("");
    titleLabel = std::make_shared<Label>();
    titleLabel->setFont(Font::boldSystemFontOfSize(17));
    titleLabel->setTextAlignment(TextAlignment::Center);
    titleLabel->setNumberOfLines(0);
    messageLabel = std::make_shared<Label>();
    messageLabel->setFont(Font::systemFontOfSize(13));
    messageLabel->setTextAlignment(TextAlignment::Center);
    messageLabel->setNumberOfLines(0);
    addSubview(titleLabel);
    addSubview(messageLabel);
    if (cancelButtonTitle) {
        titles.push_back(*cancelButtonTitle);
        cancelIndex = 0;
    }
    for (auto& t : otherButtonTitles) titles.push_back(t);
    setBackgroundColor(Color(0, 0, 0, 0.4));
    rebuildButtons();
}

void AlertView::setMessage(std::string m) {
    messageText = std::move(m);
    layoutContent();
    setNeedsDisplay();
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
    alertStyle = s;
    for (auto& f : fields) f->removeFromSuperview();
    fields.clear();
    int count = s == AlertViewStyle::Default ? 0 : s == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<TextField>(Rect(0, 0, 238, 30));
        f->setBorderStyle(TextBorderStyle::Line);
        f->setFont(Font::systemFontOfSize(13));
        f->setBackgroundColor(Color::whiteColor());
        bool secure = s == AlertViewStyle::SecureTextInput || (s == AlertViewStyle::LoginAndPasswordInput && i == 1);
        f->setSecureTextEntry(secure);
        if (s == AlertViewStyle::LoginAndPasswordInput) f->setPlaceholder(i == 0 ? "Login" : "Password");
        f->addAction(Action::guarded(this, [this](Object*) {
                         for (int b = 0; b < int(buttons.size()); ++b) buttons[b]->setEnabled(isButtonEnabled(b));
                     }),
                     ControlEventEditingChanged);
        fields.push_back(f);
        addSubview(f);
    }
    layoutContent();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index >= 0 && index < int(fields.size()) ? fields[index] : nullptr;
}

bool AlertView::isButtonEnabled(int index) const {
    if (index < 0 || index >= int(titles.size())) return false;
    if (alertStyle == AlertViewStyle::Default || index != firstOtherButtonIndex()) return true;
    auto* d = alertDelegate.get();
    return !d || d->alertViewShouldEnableFirstOtherButton(const_cast<AlertView&>(*this));
}

void AlertView::show() {
    if (isPresented()) return;
    auto keep = sharedView();
    if (auto* d = alertDelegate.get()) d->willPresentAlertView(*this);
    presentIn(nullptr);
    if (!isPresented()) return;
    for (int b = 0; b < int(buttons.size()); ++b) buttons[b]->setEnabled(isButtonEnabled(b));
    dispatchMain([token = lifeToken(), this] {
        if (token.expired() || !isPresented()) return;
        if (auto* d = alertDelegate.get()) d->didPresentAlertView(*this);
    });
}

void AlertView::cancelBySystem() {
    if (!isPresented()) return;
    if (auto* d = alertDelegate.get()) {
        d->alertViewCancel(*this);
        if (isPresented()) dismissWithClickedButtonIndexAnimated(cancelIndex, false);
    } else {
        dismissWithClickedButtonIndexAnimated(cancelIndex, false);
    }
}

void AlertView::clicked(int index) {
    if (auto* d = alertDelegate.get()) d->alertViewClickedButtonAtIndex(*this, index);
}
void AlertView::willDismiss(int index) {
    if (auto* d = alertDelegate.get()) d->alertViewWillDismissWithButtonIndex(*this, index);
}
void AlertView::didDismiss(int index) {
    if (auto* d = alertDelegate.get()) d->alertViewDidDismissWithButtonIndex(*this, index);
}
void AlertView::beforeDismiss() {
    for (auto& f : fields)
        if (f->isFirstResponder()) f->resignFirstResponder();
}

void AlertView::layoutContent() {
    Rect b = bounds();
    const double w = 270, pad = 16;
    titleLabel->setText(titleText);
    messageLabel->setText(messageText);
    double y = pad;
    auto place = [&](const std::shared_ptr<Label>& l) {
        if (l->text().empty()) {
            l->setFrame({});
            return;
        }
        Size s = l->font().sizeOfText(l->text(), w - 2 * pad);
        l->setFrame(Rect(0, y, w - 2 * pad, s.height));
        y += s.height + 4;
    };
    place(titleLabel);
    place(messageLabel);
    for (auto& f : fields) {
        f->setFrame(Rect(0, y + 4, w - 2 * pad, 30));
        y += 38;
    }
    y += pad - 4;
    bool sideBySide = buttons.size() == 2;
    double buttonsHeight = sideBySide ? 44 : 44.0 * double(buttons.size());
    double h = y + buttonsHeight;
    Rect box(std::round(b.midX() - w / 2), std::round(b.midY() - h / 2), w, h);
    setContentFrame(box);
    for (auto* l : {titleLabel.get(), messageLabel.get()}) {
        if (l->text().empty()) continue;
        l->setFrame(l->frame().offsetBy(box.x() + pad, box.y()));
    }
    for (auto& f : fields) f->setFrame(f->frame().offsetBy(box.x() + pad, box.y()));
    // The cancel button sits left of two, last of several.
    std::vector<int> order;
    for (int i = 0; i < int(buttons.size()); ++i)
        if (i != cancelIndex) order.push_back(i);
    if (cancelIndex >= 0 && cancelIndex < int(buttons.size())) {
        if (sideBySide)
            order.insert(order.begin(), cancelIndex);
        else
            order.push_back(cancelIndex);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        auto& btn = buttons[order[k]];
        if (sideBySide)
            btn->setFrame(Rect(box.x() + double(k) * w / 2, box.y() + y, w / 2, 44));
        else
            btn->setFrame(Rect(box.x(), box.y() + y + 44.0 * double(k), w, 44));
    }
}

}  // namespace kit
