#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/net/DAVListingParser.h"
#include "kit/net/HTTPRemoteFiles.h"
#include "kit/net/RemoteFile.h"

namespace kit::net {

class CurlTransferSet;

// A WebDAV server (RFC 4918 over HTTP/1.1) through libcurl: folders are listed with PROPFIND
// (the multi-status body read by DAVListingParser, at most `maxListingBytes` of it), files read
// with ranged GETs, and DELETE, MOVE, COPY, MKCOL and PUT are the writes. Paths are what follows
// the root URL, percent-escaped and beginning with "/" ("/Kids%20Films/a.mp4"); a request's URL
// is the root URL's text with the path appended as it stands. An entry's raw name is its name
// escaped for a path (so joinPath(folder, rawName) names it); its name is the server's, unescaped.
//
// The login is given to the server only when it asks (Basic or Digest, one answer per request:
// a refused login fails the request with 401), only to the root URL's scheme, host and port.
// An HTTP status of 400 or more fails the request with that status. Certificates are checked
// unless untrusted ones are allowed.
class WebDAVRemoteFiles : public RemoteFileSystem {
public:
    struct Login {
        std::string user, password;
    };
    struct Options {
        std::chrono::milliseconds connectTimeout{15000};
        std::chrono::milliseconds stallTimeout{30000};
        bool allowUntrustedCertificate = false;
        std::string trustedCertificates;  // a PEM file checked instead of the system's authorities
        std::size_t maxListingBytes = 64u << 20;
    };

    // `rootURL`: "http://host[:port][/path]" or https, without user information.
    WebDAVRemoteFiles(std::string rootURL, std::optional<Login> login);
    WebDAVRemoteFiles(std::string rootURL, std::optional<Login> login, Options options);
    ~WebDAVRemoteFiles() override;

    std::string protocol() const override { return "webdav"; }
    std::vector<RemoteEntry> list(const std::string& folderPath, RemoteError& error) override;
    std::optional<RemoteEntry> stat(const std::string& path, RemoteError& error) override;
    std::unique_ptr<RemoteReader> open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                       std::optional<std::uint64_t> end = std::nullopt) override;
    bool remove(const std::string& path, bool isFolder, RemoteError& error) override;
    bool rename(const std::string& from, const std::string& to, RemoteError& error) override;
    bool makeFolder(const std::string& path, RemoteError& error) override;
    void cancel() override;
    std::string sourceIdentity(const std::string& path) const override;

    // The items of a PROPFIND of `path` (the folder itself among them, as the server sent them),
    // or nothing with the error. `depth`: 0, 1, or 2 and more for "infinity".
    std::optional<std::vector<DAVResponseItem>> propfind(const std::string& path, unsigned depth, RemoteError& error);

    // COPY to another path of the server, replacing what is there only with `overwrite`.
    bool copy(const std::string& from, const std::string& to, bool overwrite, RemoteError& error);
    // PUT: writes `data` as the file at `path` ("application/octet-stream").
    bool put(const std::string& path, const std::string& data, RemoteError& error);

    const std::string& rootURL() const { return root; }
    // The root URL's text with the path appended.
    std::string urlFor(const std::string& path) const { return root + path; }
    // The "Depth" header's value for a listing depth: "0", "1", or "infinity".
    static std::string depthHeader(unsigned depth);
    // The body every listing sends.
    static const char* const kPropfindBody;
    // The entries of a listing of `folderPath` below `rootURL`: the folder itself (by its whole
    // path, so a child named like its folder stays), ".", ".." and nameless items left out.
    static std::vector<RemoteEntry> entriesOf(const std::vector<DAVResponseItem>& items, const std::string& rootURL,
                                              const std::string& folderPath);

private:
    // One request of `method` with these extra headers and body; its answer's body (capped).
    std::optional<std::string> request(const std::string& method, const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& headers,
                                       const std::string& body, std::size_t maxBytes, RemoteError& error);
    HTTPRemoteFiles::Options httpOptions() const;

    std::string root;
    std::optional<Login> login;
    Options opts;
    std::shared_ptr<CurlTransferSet> running;
    HTTPRemoteFiles reader;
};

}  // namespace kit::net
