#pragma once
#include <optional>
#include <string>

#include "app/servers/RelaySource.h"
#include "kit/net/WebDAVRemoteFiles.h"

// The relay's WebDAV response, for files of servers that need a login: "src" is the file's URL
// with the login after the scheme, "http(s)://" user ":" password "@" host[":" port] path (user
// and password percent-escaped, the path as the server's URLs escape it). The relay keeps such a
// source in memory and names it in its URL only by key; the file is read with ranged GETs that
// answer the server's login challenge (Basic or Digest) for its own host only.
class WebDAVAsyncFileResponse {
public:
    static std::optional<RelayTarget> targetForSource(const std::string& src);
    // Registers "webdav" with the relay (once).
    static void registerWithRelay();

    // The source for a file's URL (no login in it) and the login.
    static std::string sourceFor(const std::string& fileURL, const kit::net::WebDAVRemoteFiles::Login& login);
};
