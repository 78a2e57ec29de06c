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

// The saved-server form: address, alias, user name, password and workgroup of one server, for
// the saved SMB, WebDAV and UPnP lists ("informationArray", "WebDAVInformationArray",
// "UPNPInformationArray") and for the SMB servers found by Bonjour (credentials under their host
// name, in the per-host login store) or by the NetBIOS finder (their "SMBSocketServer" entry).
// Passwords go to the keychain, never into the settings store.
class AddServerViewController : public kit::ViewController, public kit::TextFieldDelegate, public kit::AlertViewDelegate {
public:
    AddServerViewController();

    // Set by the opener before the push.
    void setInformationArrayKey(std::optional<std::string> k) { informationArrayKey = std::move(k); }
    void setServerDict(kit::Value d) { serverDict = std::move(d); }
    void setCanModify(bool c) { canModify = c; }
    void setIsAutoFindServer(bool a) { isAutoFindServer = a; }
    void setHostString(std::optional<std::string> h) { hostString = std::move(h); }
    void setIsServiceResolve(bool r) { isServiceResolve = r; }
    void setHostName(std::string n) { hostName = std::move(n); }
    void setHidesAlias(bool h) { hidesAlias = h; }

    // Stores what was typed (by the kind of form) and pops the form.
    void saveServerAddress();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool textFieldShouldReturn(kit::TextField& field) override;

    std::shared_ptr<kit::TextField> serverAddressField, aliasField, userNameField, passwdField, workgroupField;
    std::shared_ptr<kit::Label> httpURLLabel, aliasLabel, userNameLabel, passwdLabel, workgroupLabel;

    std::string className() const override { return "AddServerViewController"; }

    // The record the fields make ("ServerNameString" and the others; see the class comment).
    kit::Value recordFromFields(bool withServerName) const;

private:
    void layoutFields();
    std::optional<std::string> informationArrayKey;
    kit::Value serverDict;
    bool canModify = true, isAutoFindServer = false, isServiceResolve = false, hidesAlias = false;
    std::optional<std::string> hostString;
    std::string hostName;
    std::shared_ptr<kit::AlertView> openAlert;
};
