#pragma once
#include <string>

#include "app/shell/BrowserStandInViewController.h"

// The AFP folder list of one server: it connects and lists the volumes when shown. The
// connection comes with the AFP client.
class ListAFPFileViewController : public BrowserStandInViewController {
public:
    explicit ListAFPFileViewController(int style = 0);

    // User name and password already percent-escaped.
    void setUserNameString(std::string s) { userName = std::move(s); }
    const std::string& userNameString() const { return userName; }
    void setPassWordString(std::string s) { passWord = std::move(s); }
    const std::string& passWordString() const { return passWord; }
    void setServerString(std::string s) { server = std::move(s); }
    const std::string& serverString() const { return server; }
    void setVolumeName(std::string s) { volume = std::move(s); }
    const std::string& volumeName() const { return volume; }
    void setPathString(std::string s) { path = std::move(s); }
    const std::string& pathString() const { return path; }
    void setCurrentDirString(std::string s) { currentDir = std::move(s); }  // "afp://user:password@server"
    const std::string& currentDirString() const { return currentDir; }

    std::string className() const override { return "ListAFPFileViewController"; }

private:
    std::string userName, passWord, server, volume, path, currentDir;
};
