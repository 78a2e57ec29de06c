#pragma once
#include <string>
#include <sys/types.h>

// Serves a folder over HTTP on 127.0.0.1 at a free port with Python's http.server (Debian package
// python3), for the HLS tests; stopped when the object goes.
class HTTPFolderServer {
public:
    explicit HTTPFolderServer(const std::string& folder);
    ~HTTPFolderServer();
    HTTPFolderServer(const HTTPFolderServer&) = delete;
    HTTPFolderServer& operator=(const HTTPFolderServer&) = delete;

    int port() const { return serverPort; }  // 0 when it did not start
    std::string url(const std::string& path) const;

private:
    pid_t pid = -1;
    int output = -1;
    int serverPort = 0;
};
