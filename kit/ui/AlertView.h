#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ButtonSheetView.h"

namespace kit {

class AlertView;
class TextField;

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertViewDelegate : public virtual Object {
public:
    virtual void alertViewClickedButtonAtIndex(AlertView&, int) {}
    virtual void alertViewCancel(AlertView&) {}
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int) {}
    virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) { return true; }
};

// A modal alert: title, message, buttons (the cancel button first, index 0, then the others in
// order) and, by style, one or two text fields. show() puts it over the key window; a press calls
// the delegate's alertViewClickedButtonAtIndex, then it closes. Screens tell their alerts apart by
// the tag or by a string they keep.
class AlertView : public ButtonSheetView {
public:
    AlertView(std::optional<std::string> title, std::optional<std::string> message, AlertViewDelegate* delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& message() const { return messageText; }
    void setMessage(std::string m);
    AlertViewDelegate* delegate() const { return alertDelegate.get(); }
    void setDelegate(AlertViewDelegate* d) { alertDelegate = WeakRef<AlertViewDelegate>(d); }
    AlertViewStyle alertViewStyle() const { return alertStyle; }
    void setAlertViewStyle(AlertViewStyle s);
    // Field 0: the text (plain or secure) or the login; field 1: the password. Null when the
    // style has no such field.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    void show();
    bool isButtonEnabled(int index) const override;
    // The system cancels it (the app goes away): alertViewCancel, or a press of the cancel button.
    void cancelBySystem();

    void layoutContent() override;

protected:
    void clicked(int index) override;
    void willDismiss(int index) override;
    void didDismiss(int index) override;
    void beforeDismiss() override;

private:
    std::string messageText;
    WeakRef<AlertViewDelegate> alertDelegate;
    AlertViewStyle alertStyle = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> fields;
    std::shared_ptr<class Label> titleLabel, messageLabel;
};

}  // namespace kit
