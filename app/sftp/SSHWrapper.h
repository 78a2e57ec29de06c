#pragma once
#include <memory>
#include <string>

class SFTPDownloadDelegate;

// An SSH session with password login. Until the SFTP client exists no connection can be made:
// connecting reports a failure.
class SSHWrapper {
public:
    void setDownloadDelegate(std::shared_ptr<SFTPDownloadDelegate> d) { downloadDelegate = std::move(d); }
    // connectToHost:port:user:password: 0 when connected and logged in, another value on failure.
    int connectToHostPortUserPassword(const std::string& host, const std::string& port, const std::string& user,
                                      const std::string& password);
    // The server's absolute path for a path such as "./".
    std::string getRealPath(const std::string& path);

private:
    std::shared_ptr<SFTPDownloadDelegate> downloadDelegate;
};
