#pragma once
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/net/RemoteFile.h"

struct _SMBCCTX;  // libsmbclient's context

namespace kit::net {

// The parts of an smb:// URL ("smb://[workgroup;][user[:password]@]host[:port]/share/folder/file"),
// escapes removed. `path` is "/share/folder/file" ("/" for the server itself).
struct SMBLocation {
    std::string host;
    std::uint16_t port = 0;  // 0: the standard one
    std::string workgroup, user, password;
    bool hasCredentials = false;  // the URL held user information
    std::string path = "/";

    static std::optional<SMBLocation> parse(std::string_view url);
    // "smb://host[:port]" + the path escaped, without any credential.
    std::string openURL() const;
};

// One SMB server with its login, through libsmbclient. libsmbclient is not thread-safe: every
// context here is used by one thread at a time. The server's own calls (listing, stat, writes)
// share one context under a lock; every open file has a context of its own while it is open,
// taken from a small pool of idle ones (so a relay answering seeks does not log in again for each
// request) and given back when the reader goes. Credentials reach the library through the
// context's authentication call, never inside a URL. Files are read in large blocks (1 MiB by
// default) and smaller reads are answered from the block.
//
// Paths are "/share/folder/file" made of raw names; "/" lists the server's shares. IPC shares are
// never listed; printer and communication shares are "Other", workgroups, servers and file
// shares folders.
class SMBRemoteFiles : public RemoteFileSystem {
public:
    struct Login {
        // An empty user, or one of blanks only (what a saved server's untouched field holds), logs
        // in as a guest.
        std::string user, password, workgroup;
    };
    struct Options {
        std::uint16_t port = 0;                    // 0: the standard port (445, then 139)
        std::chrono::milliseconds timeout{20000};  // of each request to the server
        std::size_t readBlock = 1 << 20;           // bytes asked of the server at a time (at least 256 KiB)
        std::string minProtocol, maxProtocol;      // "SMB2_02", "SMB3"...; the library's defaults when empty
        std::size_t idleContexts = 4;              // contexts kept for the next open
    };

    SMBRemoteFiles(std::string host, Login login);
    SMBRemoteFiles(std::string host, Login login, Options options);
    ~SMBRemoteFiles() override;
    SMBRemoteFiles(const SMBRemoteFiles&) = delete;
    SMBRemoteFiles& operator=(const SMBRemoteFiles&) = delete;

    std::string protocol() const override { return "smb"; }
    std::vector<RemoteEntry> list(const std::string& folderPath, RemoteError& error) override;
    std::optional<RemoteEntry> stat(const std::string& path, RemoteError& error) override;
    std::unique_ptr<RemoteReader> open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                       std::optional<std::uint64_t> end = std::nullopt) override;
    bool remove(const std::string& path, bool isFolder, RemoteError& error) override;
    bool rename(const std::string& from, const std::string& to, RemoteError& error) override;
    bool makeFolder(const std::string& path, RemoteError& error) override;
    void cancel() override;
    std::string sourceIdentity(const std::string& path) const override;

    const std::string& host() const { return serverHost; }
    const Options& options() const { return opts; }
    // The URL libsmbclient is given for a path: no credential in it.
    std::string urlFor(const std::string& path) const;

    // An error number of the library as a remote error (ETIMEDOUT is a time-out, EACCES a refusal...).
    static RemoteError errorFor(int errnoValue, std::string_view what);

    class Pool;

private:
    bool control(RemoteError& error, const char* what, const std::function<int(::_SMBCCTX*)>& call);
    std::string serverHost;
    Options opts;
    std::shared_ptr<Pool> pool;
};

}  // namespace kit::net
