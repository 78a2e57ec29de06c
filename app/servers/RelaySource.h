#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/HTTPConnection.h"
#include "kit/net/HTTPResponse.h"
#include "kit/net/RemoteFile.h"

// What one relay response reads, and the machinery every protocol's response shares: each
// protocol only turns its "src" into a RelayTarget (its adapter, the file's path there, its name,
// and the size when the source states it); opening, the size and type probe, the error status,
// ranges, read-ahead and streaming off the main loop are written once, here and in kit/net.
struct RelayTarget {
    std::shared_ptr<kit::net::RemoteFileSystem> files;
    std::string path;                   // the file's path for the adapter
    std::string fileName;               // for the "Content-Type"
    std::optional<std::uint64_t> size;  // stated by the source; asked of the server when missing
};

namespace relay {

// A protocol's reading of its "src" (fully resolved, credentials included): the target, or
// nothing for a source that does not fit the protocol's layout.
using TargetMaker = std::function<std::optional<RelayTarget>(const std::string& src)>;

// The response for a target made on a worker thread: the connection waits while the file is
// opened (and probed when its size is not stated); a source that cannot be reached or answers
// with an error status is answered with an error status and no body, never streamed as media.
std::shared_ptr<kit::net::HTTPResponse> responseFor(std::function<std::optional<RelayTarget>()> makeTarget,
                                                    std::weak_ptr<kit::net::HTTPConnection> connection);

// "audio/mpeg" for a name ending in ".mp3" (any case); otherwise the type the server gave when
// it is an audio or video type, else "video/mp4".
std::string contentTypeFor(std::string_view fileName, std::string_view probedType = {});

// The HTTP status that answers a remote error: 404 (not found), 403 (refused), 504 (time-out),
// 502 (anything else the source did wrong).
int statusFor(const kit::net::RemoteError& error);

// A source split into the part that may be shown, stored or sent (`open`) and whether it held a
// credential: the user name and password of the SMB, WebDAV, AFP and FTP layouts, the Box access
// token.
struct SplitSource {
    std::string open;
    bool hadCredentials = false;
};
SplitSource splitCredentials(std::string_view protocol, std::string_view src);

// The fields of a source split at "@" where the protocol's layout puts them, the URL at its end
// kept whole even when it holds "@": Dropbox and Google Drive "name@URL", Box "name@token@URL".
struct NamedURL {
    std::string name, token, url;
};
std::optional<NamedURL> splitNamedURL(std::string_view src, bool withToken);

}  // namespace relay
