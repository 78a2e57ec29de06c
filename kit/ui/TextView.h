#pragma once
#include <string>

#include "kit/ui/Font.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TextInput.h"

namespace kit {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeTextInRangeReplacementText(TextView&, Range, const std::string&) { return true; }
    virtual void textViewDidChange(TextView&) {}
};

// Several lines of text that scroll, editable unless told otherwise.
class TextView : public ScrollView {
public:
    explicit TextView(const Rect& frame = {});

    const std::string& text() const { return textValue; }
    void setText(std::string t);
    const Font& font() const { return fontValue; }
    void setFont(const Font& f);
    const Color& textColor() const { return color; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable; }
    void setEditable(bool e) { editable = e; }
    bool isSelectable() const { return selectable; }
    void setSelectable(bool s) { selectable = s; }
    TextInputTraits& traits() { return inputTraits; }

    TextViewDelegate* delegate() const { return viewDelegate.get(); }
    void setDelegate(TextViewDelegate* d);

    bool canBecomeFirstResponder() const override { return editable && window() != nullptr; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool insertText(std::string_view s);
    bool deleteBackward();

    bool tapReceived(Point local) override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    bool change(Range range, std::string_view replacement);
    void updateContentSize();
    std::string textValue;
    Font fontValue = Font::systemFontOfSize(12);
    Color color = Color::blackColor();
    TextAlignment alignment = TextAlignment::Left;
    bool editable = true, selectable = true;
    TextInputTraits inputTraits;
    WeakRef<TextViewDelegate> viewDelegate;
};

}  // namespace kit
