#pragma once
#include <optional>
#include <string>

#include "app/shell/BrowserStandInViewController.h"

// The FTP folder list of one location ("host:port/path/"). Its hand-over is set before the push;
// the listing comes with the FTP client.
class listViewController : public BrowserStandInViewController {
public:
    // initWithNibName:bundle: ("listViewController", no bundle).
    explicit listViewController(std::string nibName = "listViewController");

    void setUrlString(std::string s) { url = std::move(s); }
    const std::string& urlString() const { return url; }
    void setRealPathString(std::string s) { realPath = std::move(s); }
    const std::string& realPathString() const { return realPath; }
    // A saved server's address (its passive-mode choice is kept under it), or "YES".
    void setPassiveModeString(std::string s) { passiveMode = std::move(s); }
    const std::string& passiveModeString() const { return passiveMode; }
    void setUserName(std::string s) { user = std::move(s); }
    const std::string& userName() const { return user; }
    void setPassWord(std::string s) { pass = std::move(s); }
    const std::string& passWord() const { return pass; }
    void setFtpEncodingString(std::optional<std::string> s) { encoding = std::move(s); }
    const std::optional<std::string>& ftpEncodingString() const { return encoding; }
    void setPushToView(bool b) { pushToView = b; }
    bool isPushToView() const { return pushToView; }
    void setListCompleted(bool b) { listCompleted = b; }
    bool isListCompleted() const { return listCompleted; }

    std::string className() const override { return "listViewController"; }

private:
    std::string url, realPath, passiveMode, user, pass;
    std::optional<std::string> encoding;
    bool pushToView = false, listCompleted = false;
};
