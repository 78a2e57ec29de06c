#pragma once
#include <string>

#include "tests/support/TempDir.h"

namespace qvtest {

// lighttpd with mod_webdav (packages lighttpd, lighttpd-mod-webdav, lighttpd-mod-openssl) serving
// a folder on 127.0.0.1 at a free port, writable, with a private configuration and access log in
// a folder of its own; stopped by its process id when the object goes. Areas below the root:
//   /basic/    only for kBasicUser (HTTP Basic)
//   /digest/   only for kDigestUser (HTTP Digest)
//   /norange/  range requests ignored: every GET is answered 200 with the whole file
//   /slow/     answers throttled to `slowKBytesPerSecond` (/slow/norange/ ignores ranges too)
//   /hostile/  every answer carries kHostileDisposition
// With `https`, a second port speaks TLS with a self-signed certificate for 127.0.0.1, kept in
// certificate(). The folders of the areas are made; the test puts its files in them.
class WebDAVServer {
public:
    static constexpr const char* kBasicUser = "ann";
    static constexpr const char* kBasicPassword = "p@ss:wörd /?";
    static constexpr const char* kDigestUser = "bob";
    static constexpr const char* kDigestPassword = "digest secret";
    static constexpr const char* kHostileDisposition = "attachment; filename=\"../../evil.sh\"; filename*=UTF-8''..%2F..%2Fevil%0A.sh";

    explicit WebDAVServer(const std::string& root, bool https = false, int slowKBytesPerSecond = 64);
    ~WebDAVServer();
    WebDAVServer(const WebDAVServer&) = delete;
    WebDAVServer& operator=(const WebDAVServer&) = delete;

    int port() const { return serverPort; }
    int httpsPort() const { return tlsPort; }
    // "http://127.0.0.1:<port>" (no trailing slash), and the https one.
    std::string url() const;
    std::string httpsURL() const;
    // The self-signed certificate (PEM) the https port presents.
    std::string certificate() const { return dir.path() + "/cert.pem"; }
    // The request lines, statuses, sizes and "Range" headers logged so far, one per line
    // ("GET /a.mp4 HTTP/1.1 206 1000 \"bytes=100-\"").
    std::string accessLog() const;
    const std::string& error() const { return why; }
    // Stops the server now (its transfers break off); start() brings it back on the same ports.
    void stop();
    bool start();

private:
    TempDir dir;
    std::string rootFolder;
    bool tls = false;
    int slowRate = 64;
    int pid = -1;
    int serverPort = 0, tlsPort = 0;
    std::string why;
};

}  // namespace qvtest
