#include "kit/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/GraphicsContext.h"

namespace kit {

namespace detail {
std::size_t lastCharacterLength(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return s.size() - i;
}
}  // namespace detail

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string t) {
    if (t == textValue) return;
    textValue = std::move(t);
    setNeedsDisplay();
}
void TextField::setPlaceholder(std::string p) {
    placeholderText = std::move(p);
    setNeedsDisplay();
}
void TextField::setFont(const Font& f) {
    fontValue = f;
    setNeedsDisplay();
}
void TextField::setTextColor(const Color& c) {
    color = c;
    setNeedsDisplay();
}
void TextField::setTextAlignment(TextAlignment a) {
    alignment = a;
    setNeedsDisplay();
}
void TextField::setBorderStyle(TextBorderStyle b) {
    border = b;
    setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool s) {
    inputTraits.secureTextEntry = s;
    setNeedsDisplay();
}
void TextField::setLeftView(std::shared_ptr<View> v) {
    if (left && left->superview() == this) left->removeFromSuperview();
    left = std::move(v);
    if (left) addSubview(left);
}
void TextField::setRightView(std::shared_ptr<View> v) {
    if (right && right->superview() == this) right->removeFromSuperview();
    right = std::move(v);
    if (right) addSubview(right);
}

bool TextField::canBecomeFirstResponder() const { return isEnabled() && window() != nullptr; }

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto keep = sharedView();
    if (auto* d = fieldDelegate.get(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!Responder::becomeFirstResponder()) return false;
    editing = true;
    if (clearsOnBegin) textValue.clear();
    setNeedsDisplay();
    if (auto* d = fieldDelegate.get()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return Responder::resignFirstResponder();
    auto keep = sharedView();
    if (auto* d = fieldDelegate.get(); d && !d->textFieldShouldEndEditing(*this)) return false;
    Responder::resignFirstResponder();
    editing = false;
    setNeedsDisplay();
    if (auto* d = fieldDelegate.get()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    return true;
}

bool TextField::change(Range range, std::string_view replacement) {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    auto keep = sharedView();
    if (auto* d = fieldDelegate.get();
        d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, std::string(replacement)))
        return false;
    range.location = std::min(range.location, textValue.size());
    range.length = std::min(range.length, textValue.size() - range.location);
    textValue.replace(range.location, range.length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::insertText(std::string_view s) { return change(Range{textValue.size(), 0}, s); }

bool TextField::deleteBackward() {
    std::size_t n = detail::lastCharacterLength(textValue);
    if (n == 0) return isFirstResponder() || becomeFirstResponder();
    return change(Range{textValue.size() - n, n}, "");
}

bool TextField::replaceAllText(std::string_view s) { return change(Range{0, textValue.size()}, s); }

bool TextField::clearText() {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (auto* d = fieldDelegate.get(); d && !d->textFieldShouldClear(*this)) return false;
    textValue.clear();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::pressReturn() {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    auto keep = sharedView();
    bool ok = true;
    if (auto* d = fieldDelegate.get()) ok = d->textFieldShouldReturn(*this);
    if (ok && (allControlEvents() & ControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
    return true;
}

std::string TextField::displayedText() const {
    if (textValue.empty()) return placeholderText;
    if (!inputTraits.secureTextEntry) return textValue;
    std::string dots;
    for (unsigned char c : textValue)
        if ((c & 0xC0) != 0x80) dots += "\u2022";
    return dots;
}

void TextField::endTrackingWithTouch(const Touch&) {
    if (isTouchInside()) becomeFirstResponder();
}

Size TextField::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : 100, std::ceil(fontValue.lineHeight()) + (border == TextBorderStyle::None ? 0 : 12)};
}

void TextField::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    ctx.saveGState();
    if (border == TextBorderStyle::RoundedRect || border == TextBorderStyle::Bezel || border == TextBorderStyle::Line) {
        if (border == TextBorderStyle::RoundedRect) {
            ctx.setFillColor(Color::whiteColor());
            ctx.fillRect(b);
        }
        ctx.setStrokeColor(Color(0.75, 0.75, 0.75));
        ctx.setLineWidth(1);
        ctx.strokeRect(b.insetBy(0.5, 0.5));
    }
    Rect inner = b.insetBy(border == TextBorderStyle::None ? 0 : 7, 0);
    double h = fontValue.lineHeight();
    Rect line(inner.x(), inner.midY() - h / 2, inner.width(), h);
    ctx.setFillColor(textValue.empty() ? Color(0.7, 0.7, 0.75) : color);
    ctx.drawTextInRect(displayedText(), line, fontValue, alignment, LineBreakMode::TruncateTail, 1);
    ctx.restoreGState();
}

}  // namespace kit
