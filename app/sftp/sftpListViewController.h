#pragma once
#include <memory>
#include <string>

#include "app/shell/BrowserStandInViewController.h"

class SSHWrapper;
class SFTPDownloadDelegate;

// The SFTP folder list over a connected SSH session. The listing comes with the SFTP client.
class sftpListViewController : public BrowserStandInViewController {
public:
    void setSshWrapper(std::shared_ptr<SSHWrapper> s) { session = std::move(s); }
    std::shared_ptr<SSHWrapper> sshWrapper() const { return session; }
    void setRootSftpURL(std::string s) { rootURL = std::move(s); }
    const std::string& rootSftpURL() const { return rootURL; }
    void setSftpPath(std::string s) { path = std::move(s); }
    const std::string& sftpPath() const { return path; }
    void setFirstView(bool b) { firstView = b; }
    void setHostName(std::string s) { host = std::move(s); }
    const std::string& hostName() const { return host; }
    void setUserName(std::string s) { user = std::move(s); }
    void setPassWord(std::string s) { pass = std::move(s); }
    void setPortNumber(std::string s) { port = std::move(s); }
    const std::string& portNumber() const { return port; }
    void setDownloadDelegate(std::shared_ptr<SFTPDownloadDelegate> d) { downloadDelegate = std::move(d); }

    std::string className() const override { return "sftpListViewController"; }

private:
    std::shared_ptr<SSHWrapper> session;
    std::shared_ptr<SFTPDownloadDelegate> downloadDelegate;
    std::string rootURL, path, host, user, pass, port;
    bool firstView = false;
};
