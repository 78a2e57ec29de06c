#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "app/servers/RelaySource.h"
#include "kit/net/HTTPConnection.h"

// A connection of the stream relay: "GET /readfile?protocol=...&src=..." is answered with the
// bytes of the remote file the source names, read as the player asks for them (ranges, 206/416).
// A request from another address than the loopback one is answered only with a cast token made
// for its source (403 otherwise). A source given by "key" is the one the relay holds in memory.
// Each protocol registers how it reads its "src"; an unknown protocol gets 404.
class ConvertHttp : public kit::net::HTTPConnection {
public:
    explicit ConvertHttp(kit::net::HTTPServer& server) : kit::net::HTTPConnection(server) {}

    std::shared_ptr<kit::net::HTTPResponse> httpResponseForMethodURI(const std::string& method,
                                                                     const std::string& uri) override;

    // How a protocol's responses read its sources ("nfs", "smb", "webdav", "afp", "ftp", "skyDrive",
    // "box", "google", "dropbox"; the name matched exactly). Registered at start-up, before the relay runs.
    static void registerProtocol(std::string protocol, relay::TargetMaker maker);
    static bool isRegistered(std::string_view protocol);
};
