#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/AlertView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"

namespace kit {
class BarButtonItem;
class Button;
class Label;
class Switch;
}  // namespace kit

// The FTP server form: adds a saved server or edits a saved, Bonjour-found or scanned one. It
// writes "ftpServer" (title -> [address, user name, "", port, encoding name(, alias)]) with the
// server's passive-mode choice, "ftpAutoServer" (address -> [address, user name, "", port,
// encoding name]) or "FTPAutoFindServer" (address -> [NetBIOS name, address, user name, "", port,
// encoding name]); the password goes to the keychain. One form, made by the server list and set
// up before every push.
class newDownloadTaskViewController : public kit::ViewController, public kit::TextFieldDelegate {
public:
    newDownloadTaskViewController();

    // Set by the list before the push.
    void setChangeStatus(bool b) { changeStatus = b; }
    void setIsAutoFindServer(bool b) { isAutoFindServer = b; }
    void setIsServiceResolve(bool b) { isServiceResolve = b; }
    void setHostName(std::string s) { hostName = std::move(s); }
    void setFtpServerTitle(std::string s) { ftpServerTitle = std::move(s); }
    void setFtpServerPath(std::string s) { ftpServerPath = std::move(s); }
    void setFtpUserName(std::string s) { ftpUserName = std::move(s); }
    void setFtpPassWord(std::string s) { ftpPassWord = std::move(s); }
    void setFtpPortText(std::string s) { ftpPortText = std::move(s); }
    void setFtpEncodingText(std::string s) { ftpEncodingText = std::move(s); }
    void setFtpAliases(std::string s) { ftpAliases = std::move(s); }
    bool isChangeStatus() const { return changeStatus; }
    bool isAutoFind() const { return isAutoFindServer; }

    // The encoding chooser: the 40 names in a list of their own ("Encoding"), the shown one
    // checked; a tap on a name takes it and comes back, "back" keeps the shown name.
    void selectEncoding();
    // The Save button.
    void saveServer();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool textFieldShouldReturn(kit::TextField&) override;

    std::string className() const override { return "newDownloadTaskViewController"; }

    // The controls (tests fill them as a user would).
    std::shared_ptr<kit::TextField> serverFilePath, Aliases, ftpUser, ftpPass, ftpPort;
    std::shared_ptr<kit::Button> encodingSelected;
    std::shared_ptr<kit::Switch> passiveMode;
    std::string encodingTitle() const;

private:
    void layout();

    bool changeStatus = false, isAutoFindServer = false, isServiceResolve = false;
    bool choosingEncoding = false;
    std::string hostName, ftpServerTitle, ftpServerPath, ftpUserName, ftpPassWord, ftpPortText, ftpEncodingText,
        ftpAliases;
    std::string currentEncodingText;
    std::shared_ptr<kit::Label> ftpServerLabel, ftpIpAddressLabel, ftpAliasesLabel, ftpUserNameLabel,
        ftpPasswordLabel, ftpPortLabel, ftpEncodingLabel, ftpPassiveModeLabel;
    std::shared_ptr<kit::BarButtonItem> saveServerBarButtonItem;
    std::shared_ptr<kit::AlertView> alert;
};
