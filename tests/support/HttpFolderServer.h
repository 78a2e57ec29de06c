#pragma once
#include <string>

namespace qvtest {

// python3's HTTP server serving a folder on 127.0.0.1 at a free port (package python3); stopped
// when the object goes. port() is 0 when it could not start.
class HttpFolderServer {
public:
    explicit HttpFolderServer(const std::string& folder);
    ~HttpFolderServer();
    HttpFolderServer(const HttpFolderServer&) = delete;
    HttpFolderServer& operator=(const HttpFolderServer&) = delete;
    int port() const { return serverPort; }
    // The URL of a name in the folder, given already escaped.
    std::string url(const std::string& escapedName) const;
    // What the server said first (its address line), for error messages.
    const std::string& banner() const { return firstLine; }

private:
    int pid = -1;
    int serverPort = 0;
    std::string firstLine;
};

}  // namespace qvtest
