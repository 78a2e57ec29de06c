#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/ui/Control.h"
#include "kit/ui/Font.h"
#include "kit/ui/TextInput.h"

namespace kit {

class TextField;

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextFieldDelegate : public virtual Object {
public:
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // The range is in bytes of the UTF-8 text.
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, Range, const std::string&) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// A one-line text entry. Setting the text in code makes no delegate calls; typing (the presenter's
// keys, the driver's typeText) goes through the delegate's change check and sends
// editing-changed. It takes the keyboard focus as first responder: asking the delegate, then
// editing-did-begin; giving it up sends editing-did-end.
class TextField : public Control {
public:
    explicit TextField(const Rect& frame = {});

    const std::string& text() const { return textValue; }
    void setText(std::string t);
    const std::string& placeholder() const { return placeholderText; }
    void setPlaceholder(std::string p);
    const Font& font() const { return fontValue; }
    void setFont(const Font& f);
    const Color& textColor() const { return color; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return border; }
    void setBorderStyle(TextBorderStyle b);
    TextFieldViewMode clearButtonMode() const { return clearMode; }
    void setClearButtonMode(TextFieldViewMode m) { clearMode = m; }
    bool clearsOnBeginEditing() const { return clearsOnBegin; }
    void setClearsOnBeginEditing(bool c) { clearsOnBegin = c; }
    bool adjustsFontSizeToFitWidth() const { return adjusts; }
    void setAdjustsFontSizeToFitWidth(bool a) { adjusts = a; }
    double minimumFontSize() const { return minFont; }
    void setMinimumFontSize(double s) { minFont = s; }
    std::shared_ptr<View> leftView() const { return left; }
    void setLeftView(std::shared_ptr<View> v);
    TextFieldViewMode leftViewMode() const { return leftMode; }
    void setLeftViewMode(TextFieldViewMode m) { leftMode = m; }
    std::shared_ptr<View> rightView() const { return right; }
    void setRightView(std::shared_ptr<View> v);
    TextFieldViewMode rightViewMode() const { return rightMode; }
    void setRightViewMode(TextFieldViewMode m) { rightMode = m; }

    TextInputTraits& traits() { return inputTraits; }
    const TextInputTraits& traits() const { return inputTraits; }
    bool isSecureTextEntry() const { return inputTraits.secureTextEntry; }
    void setSecureTextEntry(bool s);
    KeyboardType keyboardType() const { return inputTraits.keyboardType; }
    void setKeyboardType(KeyboardType k) { inputTraits.keyboardType = k; }
    ReturnKeyType returnKeyType() const { return inputTraits.returnKeyType; }
    void setReturnKeyType(ReturnKeyType r) { inputTraits.returnKeyType = r; }
    TextAutocapitalizationType autocapitalizationType() const { return inputTraits.autocapitalizationType; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { inputTraits.autocapitalizationType = t; }
    TextAutocorrectionType autocorrectionType() const { return inputTraits.autocorrectionType; }
    void setAutocorrectionType(TextAutocorrectionType t) { inputTraits.autocorrectionType = t; }
    KeyboardAppearance keyboardAppearance() const { return inputTraits.keyboardAppearance; }
    void setKeyboardAppearance(KeyboardAppearance a) { inputTraits.keyboardAppearance = a; }

    TextFieldDelegate* delegate() const { return fieldDelegate.get(); }
    void setDelegate(TextFieldDelegate* d) { fieldDelegate = WeakRef<TextFieldDelegate>(d); }
    bool isEditing() const { return editing; }

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Typing, as a person does it (focus is taken first when needed); each answers whether the
    // text changed or the key was taken.
    bool insertText(std::string_view s);
    bool deleteBackward();
    bool replaceAllText(std::string_view s);
    bool clearText();
    bool pressReturn();

    // What a person sees: the text (dots when secure) or the placeholder.
    std::string displayedText() const;
    void endTrackingWithTouch(const Touch& touch) override;
    Size sizeThatFits(Size size) const override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    bool change(Range range, std::string_view replacement);
    std::string textValue, placeholderText;
    Font fontValue = Font::systemFontOfSize(17);
    Color color = Color::blackColor();
    TextAlignment alignment = TextAlignment::Left;
    TextBorderStyle border = TextBorderStyle::None;
    TextFieldViewMode clearMode = TextFieldViewMode::Never;
    bool clearsOnBegin = false, adjusts = false;
    double minFont = 0;
    std::shared_ptr<View> left, right;
    TextFieldViewMode leftMode = TextFieldViewMode::Never, rightMode = TextFieldViewMode::Never;
    TextInputTraits inputTraits;
    WeakRef<TextFieldDelegate> fieldDelegate;
    bool editing = false;
};

namespace detail {
// Bytes of the last UTF-8 character of the text (0 for an empty text).
std::size_t lastCharacterLength(std::string_view s);
}  // namespace detail

}  // namespace kit
