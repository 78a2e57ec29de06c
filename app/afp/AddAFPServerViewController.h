#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Label;
}

// The AFP server form: address ("host" or "host/path"), user name and password. In list mode it
// saves the record {"serverAddress", "userName", "passwd"} in "AFPinformationArray" (a field left
// empty is stored as a single space); for a Bonjour-found server it stores the entry [address,
// user name, password] under the address in "afpAutoServer". Passwords go to the keychain.
class AddAFPServerViewController : public kit::ViewController, public kit::TextFieldDelegate {
public:
    AddAFPServerViewController() = default;

    void setInformationArrayKey(std::string k) { informationArrayKey = std::move(k); }
    void setServerDict(kit::Value d) { serverDict = std::move(d); }
    void setIsAutoFindServer(bool a) { isAutoFindServer = a; }
    void setHostString(std::optional<std::string> h) { hostString = std::move(h); }

    // Stores what was typed and pops the form; an empty address gets a warning instead.
    void saveServerAddress();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool textFieldShouldReturn(kit::TextField& field) override;
    // Every orientation on a tablet; portrait on a phone.
    unsigned supportedInterfaceOrientations() override;

    std::shared_ptr<kit::TextField> serverAddressField, userNameField, passwdField;
    std::shared_ptr<kit::Label> serverAddressLabel, userNameLabel, passwdLabel;

    std::string className() const override { return "AddAFPServerViewController"; }

private:
    void layoutFields();
    std::string informationArrayKey = "AFPinformationArray";
    kit::Value serverDict;
    bool isAutoFindServer = false;
    std::optional<std::string> hostString;
    std::shared_ptr<kit::AlertView> openAlert;
};
