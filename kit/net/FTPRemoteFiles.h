#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/net/RemoteFile.h"

namespace kit::net {

class CurlTransferSet;

// One FTP server with its login, through libcurl. Every call is a session of its own (its own
// control connection): a listing, a stat, each open file and each write. Listings are read from
// LIST in the Unix and the DOS layouts (a listing of lines in neither is an error, not an empty
// folder); stat finds the entry in its folder's listing; open
// transfers from an offset (REST). Paths are the server's ("/folder/file.mkv"), made of raw names.
class FTPRemoteFiles : public RemoteFileSystem {
public:
    struct Options {
        bool passive = true;
        std::chrono::milliseconds connectTimeout{15000};
        std::chrono::milliseconds stallTimeout{30000};
        // Turns a name's raw bytes into the text shown; by default UTF-8 as it is, anything else
        // read as Latin-1.
        std::function<std::string(std::string_view raw)> decodeName;
    };

    FTPRemoteFiles(std::string host, int port, std::string user, std::string password);
    FTPRemoteFiles(std::string host, int port, std::string user, std::string password, Options options);
    ~FTPRemoteFiles() override;

    std::string protocol() const override { return "ftp"; }
    std::vector<RemoteEntry> list(const std::string& folderPath, RemoteError& error) override;
    std::optional<RemoteEntry> stat(const std::string& path, RemoteError& error) override;
    std::unique_ptr<RemoteReader> open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                       std::optional<std::uint64_t> end = std::nullopt) override;
    bool remove(const std::string& path, bool isFolder, RemoteError& error) override;
    bool rename(const std::string& from, const std::string& to, RemoteError& error) override;
    bool makeFolder(const std::string& path, RemoteError& error) override;
    void cancel() override;
    std::string sourceIdentity(const std::string& path) const override;

    // The entries of one LIST answer (lines in the Unix or DOS layout; others are skipped and
    // counted in `unreadableLines`, totals and empty lines aside). Names keep their bytes in
    // `rawName` and are shown through `decodeName`.
    static std::vector<RemoteEntry> parseListing(std::string_view text, const Options& options,
                                                 std::size_t* unreadableLines = nullptr);

private:
    std::string urlFor(const std::string& path) const;
    bool command(const std::vector<std::string>& commands, RemoteError& error);
    std::string host, user, password;
    int port;
    Options opts;
    std::shared_ptr<CurlTransferSet> running;
};

}  // namespace kit::net
