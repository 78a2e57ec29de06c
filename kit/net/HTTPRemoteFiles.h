#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/net/RemoteFile.h"

namespace kit::net {

class CurlTransferSet;

// Files at http and https URLs, read through libcurl: the path of each file is its whole URL.
// stat asks for the first byte only ("Range: bytes=0-0") and takes the size from the answer's
// "Content-Range" (or its length when the server ignores ranges) and the media type from its
// "Content-Type"; open streams one ranged GET from the offset. An error status is an error,
// never data. Only http and https are followed, redirects included; certificates are checked.
// Requests without a "User-Agent" of their own carry the app's fixed agent text. A login is
// sent only when the server asks for one (Basic or Digest), and only to the server of the URL
// asked for: never before the challenge, never along a redirect to another scheme, host or port.
class HTTPRemoteFiles : public RemoteFileSystem {
public:
    struct Options {
        std::vector<std::pair<std::string, std::string>> headers;  // sent with every request ("Authorization")
        std::chrono::milliseconds connectTimeout{15000};
        std::chrono::milliseconds stallTimeout{30000};
        // The login (used when either is not empty).
        std::string user, password;
        // Certificates are checked against the system's authorities, or against this PEM file
        // instead when it is given; not at all when untrusted ones are allowed.
        std::string trustedCertificates;
        bool allowUntrustedCertificate = false;
        // A read from an offset that the server answers with the whole file (it ignored the
        // range) starts at 0, its position says so, instead of skipping to the offset: a
        // download then writes the file again rather than appending to what it has.
        bool wholeFileWhenRangeIgnored = false;
    };
    HTTPRemoteFiles();
    explicit HTTPRemoteFiles(Options options);
    ~HTTPRemoteFiles() override;

    std::string protocol() const override { return "http"; }
    std::vector<RemoteEntry> list(const std::string& folderPath, RemoteError& error) override;
    std::optional<RemoteEntry> stat(const std::string& url, RemoteError& error) override;
    std::unique_ptr<RemoteReader> open(const std::string& url, std::uint64_t offset, RemoteError& error,
                                       std::optional<std::uint64_t> end = std::nullopt) override;
    void cancel() override;
    std::string sourceIdentity(const std::string& url) const override;

    // What the first byte's answer tells: the size (when the server says it) and the media type.
    struct Probe {
        std::optional<std::uint64_t> size;
        std::string contentType;
        std::optional<std::string> contentDisposition;  // its bytes as the server sent them
    };
    std::optional<Probe> probe(const std::string& url, RemoteError& error);

private:
    Options opts;
    std::shared_ptr<CurlTransferSet> running;
};

}  // namespace kit::net
