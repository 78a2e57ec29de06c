#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/OverlayView.h"

namespace kit {

class Button;
class Label;

// What alerts and action sheets share: a title, a list of buttons with a cancel and a
// destructive index, buttons pressed by index or title, and the dismissal order of the toolkit
// (clicked, will dismiss, gone, did dismiss).
class ButtonSheetView : public OverlayView {
public:
    int addButtonWithTitle(std::string title);
    std::string buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(titles.size()); }
    const std::vector<std::string>& buttonTitles() const { return titles; }
    int cancelButtonIndex() const { return cancelIndex; }
    void setCancelButtonIndex(int i);
    int destructiveButtonIndex() const { return destructiveIndex; }
    void setDestructiveButtonIndex(int i);
    int firstOtherButtonIndex() const;
    const std::string& title() const { return titleText; }
    void setTitle(std::string t);
    bool isVisible() const { return isPresented(); }

    // A person's press: the delegate's clicked call, then the dismissal. False when the button
    // does not exist or is disabled.
    bool pressButtonAtIndex(int index);
    bool pressButtonWithTitle(const std::string& title);
    virtual bool isButtonEnabled(int) const { return true; }
    // Closes it in code: the will- and did-dismiss calls, no clicked call.
    void dismissWithClickedButtonIndexAnimated(int index, bool animated);
    std::shared_ptr<Button> buttonAtIndex(int index) const;

protected:
    ButtonSheetView() = default;
    void rebuildButtons();
    virtual void clicked(int index) = 0;
    virtual void willDismiss(int index) = 0;
    virtual void didDismiss(int index) = 0;
    virtual void beforeDismiss() {}
    std::vector<std::shared_ptr<Button>> buttons;
    std::string titleText;
    std::vector<std::string> titles;
    int cancelIndex = -1, destructiveIndex = -1;
    bool dismissing = false;
};

}  // namespace kit
