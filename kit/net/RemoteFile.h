#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit::net {

// What went wrong in a remote operation. `status` is the protocol's own code where there is one
// (an HTTP status, an FTP reply, an errno value); `message` is for diagnostics and never holds a
// credential.
struct RemoteError {
    enum class Kind {
        None,
        NotFound,      // no such file or folder
        AccessDenied,  // login refused, no permission
        Timeout,       // nothing moved within the time-out
        Cancelled,     // cancel() was called
        Network,       // could not connect, connection lost
        Protocol,      // the server answered something we cannot use (an error status, say)
        Unsupported,   // this protocol cannot do it
        Failed,        // anything else
    };
    Kind kind = Kind::None;
    long status = 0;
    std::string message;

    explicit operator bool() const { return kind != Kind::None; }
    static RemoteError of(Kind kind, std::string message = {}, long status = 0) {
        return RemoteError{kind, status, std::move(message)};
    }
};

// One entry of a remote folder as the server listed it.
struct RemoteEntry {
    enum class Type { File, Folder, Link, Other };
    std::string rawName;  // the name's bytes as the server sent them: what paths are made of
    std::string name;     // the name as shown: valid UTF-8, decoded with the server's encoding
    Type type = Type::File;
    std::optional<std::uint64_t> size;
    std::optional<std::chrono::system_clock::time_point> date;
    std::string linkTarget;  // for a link, its target as the server gave it ("" when not known)
    // The permission bits (0777 and the set-id and sticky bits) when the listing gives them.
    std::optional<std::uint32_t> mode;

    bool isFolder() const { return type == Type::Folder; }
    bool isDotOrDotDot() const { return rawName == "." || rawName == ".."; }
};

// One open remote file: its own session or connection, never shared with another open. Reads
// are sequential from position(); seek moves it (a new transfer where the protocol cannot seek).
// All calls except cancel come from one thread at a time; they block, so they never run on the
// main loop.
class RemoteReader {
public:
    virtual ~RemoteReader() = default;
    // The file's size when the server told it.
    virtual std::optional<std::uint64_t> size() const = 0;
    // The media type the server gave ("video/mp4"), or "".
    virtual std::string contentType() const { return {}; }
    virtual std::uint64_t position() const = 0;
    // Up to into.size() bytes at position(), which moves past them; 0 at the end of the file or
    // on an error (then `error` says which). A short read is no error.
    virtual std::size_t read(std::span<std::byte> into, RemoteError& error) = 0;
    virtual bool seek(std::uint64_t offset, RemoteError& error) = 0;
    // From any thread: a read under way and every later one end soon with Kind::Cancelled.
    virtual void cancel() = 0;
};

// One server, with its login: what every network client implements once. Paths are the
// protocol's own ("/folder/file.mkv" for FTP, the whole URL for HTTP sources), made of raw names
// joined with "/". Each call blocks, with the adapter's time-outs; none runs on the main loop.
class RemoteFileSystem {
public:
    virtual ~RemoteFileSystem() = default;

    // The protocol name ("ftp", "http").
    virtual std::string protocol() const = 0;
    // The entries of a folder, without "." and ".."; nothing with an error when it cannot be listed.
    virtual std::vector<RemoteEntry> list(const std::string& folderPath, RemoteError& error) = 0;
    // One entry's type, size and date.
    virtual std::optional<RemoteEntry> stat(const std::string& path, RemoteError& error) = 0;
    // Opens a file for reading from `offset`, in a session of its own. `end` (exclusive), when
    // given, says how far the caller means to read first (a player's closed range): an adapter
    // may ask its server for just that much and go on with a new request when reads go further.
    virtual std::unique_ptr<RemoteReader> open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                               std::optional<std::uint64_t> end = std::nullopt) = 0;

    // The few writes some browsers offer; Unsupported unless the protocol has them.
    virtual bool remove(const std::string& path, bool isFolder, RemoteError& error);
    virtual bool rename(const std::string& from, const std::string& to, RemoteError& error);
    virtual bool makeFolder(const std::string& path, RemoteError& error);

    // From any thread: a listing, stat or write under way gives up soon with Kind::Cancelled.
    virtual void cancel() {}

    // A text naming the file at `path` on this server without any credential ("ftp://host:21/a/b.mkv"):
    // what a download remembers to resume only from the same source, and what may be shown or stored.
    virtual std::string sourceIdentity(const std::string& path) const = 0;
};

namespace remote {
// "folder" + "/" + name, with one "/" between them whatever "folder" ends with.
std::string joinPath(const std::string& folder, const std::string& rawName);
// The text after the last "/" (a trailing "/" ignored).
std::string lastComponent(const std::string& path);
}  // namespace remote

}  // namespace kit::net
