#pragma once
#include <optional>
#include <string>

#include "app/shell/BrowserStandInViewController.h"

// The SMB folder list of one server: it lists the shares of its start URL when shown. Its
// hand-over is set before the push; the listing comes with the SMB client.
class ListSMBFileViewController : public BrowserStandInViewController {
public:
    explicit ListSMBFileViewController(int style = 0);

    // User name and password already percent-escaped.
    void setUserNameString(std::string s) { userName = std::move(s); }
    const std::string& userNameString() const { return userName; }
    void setPassWordString(std::string s) { passWord = std::move(s); }
    const std::string& passWordString() const { return passWord; }
    void setWorkgroupString(std::optional<std::string> s) { workgroup = std::move(s); }
    const std::optional<std::string>& workgroupString() const { return workgroup; }
    void setServerString(std::string s) { server = std::move(s); }
    const std::string& serverString() const { return server; }
    // "smb://user:password@server"
    void setCurrentDirString(std::string s) { currentDir = std::move(s); }
    const std::string& currentDirString() const { return currentDir; }

    std::string className() const override { return "ListSMBFileViewController"; }

private:
    std::string userName, passWord, server, currentDir;
    std::optional<std::string> workgroup;
};
