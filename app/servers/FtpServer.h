#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FtpConnection;

// Told by the FTP server when a client changed the files (a stored, deleted or renamed item).
class FtpFileListObserver {
public:
    virtual ~FtpFileListObserver() = default;
    virtual void didReceiveFileListChanged() = 0;
};

// Where and how the FTP server listens.
struct FtpServerOptions {
    std::string bindAddress;     // empty: every interface
    bool ephemeralPort = false;  // a free port the system picks instead of the one asked for (tests)
};

// A small FTP server over one folder (the media root): it listens at once, on threads of its own,
// and every session is an FtpConnection. Every path a client names is confined to the folder, and
// hidden items and "_Configure_" are out of reach.
class FtpServer {
public:
    using Options = FtpServerOptions;
    using LoginCheck = std::function<bool(const std::string& user, const std::string& password)>;

    FtpServer(int port, const std::string& dir, std::weak_ptr<FtpFileListObserver> notifyObject = {},
              Options options = {});
    ~FtpServer();  // stops
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    void stopFtpServer();
    bool isListening() const;
    std::uint16_t port() const;  // the port bound
    int portNumber() const { return requestedPort; }
    const std::string& baseDir() const { return base; }

    // The credentials PASS checks; without a check every login is refused.
    void setLoginCheck(LoginCheck check);
    bool checkLogin(const std::string& user, const std::string& password) const;

    // The listing text of a folder ("total N" and one line per visible entry).
    std::string createList(const std::string& folderPath) const;
    void closeConnection(FtpConnection* connection);
    void didReceiveFileListChanged();
    std::size_t connectionCount() const;

    struct Core;

private:
    int requestedPort;
    std::string base;
    std::weak_ptr<FtpFileListObserver> notificationObject;
    std::shared_ptr<Core> core;
};
