#include "kit/ui/TextView.h"

#include <algorithm>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/TextField.h"

namespace kit {

TextView::TextView(const Rect& frame) : ScrollView(frame) {}

void TextView::setDelegate(TextViewDelegate* d) {
    viewDelegate = WeakRef<TextViewDelegate>(d);
    ScrollView::setDelegate(d);
}

void TextView::updateContentSize() {
    Size s = fontValue.sizeOfText(textValue, std::max(1.0, bounds().width() - 16));
    setContentSize({bounds().width(), s.height + 16});
    setNeedsDisplay();
}

void TextView::setText(std::string t) {
    textValue = std::move(t);
    updateContentSize();
}
void TextView::setFont(const Font& f) {
    fontValue = f;
    updateContentSize();
}
void TextView::setTextColor(const Color& c) {
    color = c;
    setNeedsDisplay();
}
void TextView::setTextAlignment(TextAlignment a) {
    alignment = a;
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto* d = viewDelegate.get(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!Responder::becomeFirstResponder()) return false;
    if (auto* d = viewDelegate.get()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return Responder::resignFirstResponder();
    if (auto* d = viewDelegate.get(); d && !d->textViewShouldEndEditing(*this)) return false;
    Responder::resignFirstResponder();
    if (auto* d = viewDelegate.get()) d->textViewDidEndEditing(*this);
    return true;
}

bool TextView::change(Range range, std::string_view replacement) {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    if (auto* d = viewDelegate.get();
        d && !d->textViewShouldChangeTextInRangeReplacementText(*this, range, std::string(replacement)))
        return false;
    range.location = std::min(range.location, textValue.size());
    range.length = std::min(range.length, textValue.size() - range.location);
    textValue.replace(range.location, range.length, replacement);
    updateContentSize();
    if (auto* d = viewDelegate.get()) d->textViewDidChange(*this);
    return true;
}

bool TextView::insertText(std::string_view s) { return change(Range{textValue.size(), 0}, s); }

bool TextView::deleteBackward() {
    std::size_t n = detail::lastCharacterLength(textValue);
    if (n == 0) return false;
    return change(Range{textValue.size() - n, n}, "");
}

bool TextView::tapReceived(Point) {
    if (!editable) return false;
    return becomeFirstResponder();
}

void TextView::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    ctx.saveGState();
    ctx.setFillColor(color);
    ctx.drawTextInRect(textValue, Rect(8, 8, std::max(1.0, b.width() - 16), std::max(contentSize().height, b.height())),
                       fontValue, alignment);
    ctx.restoreGState();
}

}  // namespace kit
