#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

namespace qvtest {

// The browser tests' web site (tests/web/site.py on python3's HTTP server) on a loopback
// address: pages linking streams, shares and media, media with their types, downloads named by
// Content-Disposition, a Basic-auth area ("viewer", "se:cret p@ss"), frames, redirects, a form.
// Stopped by its process id when the object goes.
class WebSite {
public:
    static constexpr const char* kUser = "viewer";
    static constexpr const char* kPassword = "se:cret p@ss";

    explicit WebSite(const std::string& host = "127.0.0.1");
    int port() const { return server->port(); }
    // "http://HOST:PORT" + path (path begins with "/").
    std::string url(const std::string& path) const;
    // Each request so far: "METHOD PATH AUTH", AUTH being the Authorization header or "-".
    std::vector<std::string> requests() const;
    // The requests that carried a login.
    std::vector<std::string> requestsWithLogin() const;

private:
    TempDir dir;
    std::string host;
    std::unique_ptr<PortPrintingProcess> server;
};

}  // namespace qvtest
