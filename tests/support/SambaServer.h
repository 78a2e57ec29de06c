#pragma once
#include <string>
#include <vector>

namespace qvtest {

// Samba's smbd (package samba) on 127.0.0.1 at a free port (or the port asked for, 445 inside a
// network namespace of the test's own), with a private smb.conf and every state, lock, cache,
// pid and private folder in a folder of its own. A share is open to guests or only to the user,
// whose password is set with smbpasswd; the user is the account the test runs as (smbd needs a
// real account behind an SMB user). smbd starts Samba's RPC helper (for share listings) on
// demand; both are stopped by their process ids when the object goes.
class SambaServer {
public:
    struct Share {
        std::string name, path;
        bool guest = true;  // else only the user
        bool readOnly = false;
    };
    struct Options {
        std::vector<Share> shares;
        std::string password = "s3cret pw";
        std::string minProtocol = "SMB2_02";  // "SMB3" for an SMB3-only server
        std::string maxProtocol;              // "SMB2_10" for an SMB2-only server
        int port = 0;                         // 0: a free one
        std::string netbiosName;              // set to run nmbd too (NetBIOS names on UDP 137)
        std::string interfaces = "lo";
        std::string address = "127.0.0.1";  // where it is seen listening (an address of `interfaces`)
        std::string mapToGuest = "Bad User";  // "Never": an unknown user is refused, as on most servers
    };
    explicit SambaServer(Options options);
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    int port() const { return serverPort; }
    const std::string& error() const { return why; }
    const std::string& user() const { return userName; }
    const std::string& password() const { return opts.password; }
    const std::string& configFile() const { return conf; }

private:
    Options opts;
    std::string dir, conf, userName, why;
    int pid = -1, nmbdPid = -1;
    int serverPort = 0;
};

}  // namespace qvtest
