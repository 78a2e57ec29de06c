#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/servers/RelaySource.h"

namespace kit::net {
class SMBRemoteFiles;
}

// The relay's response over SMB: "src" is the file's smb:// URL with the login in it (the relay
// keeps such a source in memory and names it by its key). The file is read through the SMB
// adapter, one adapter per server and login for the process, so a player's seeks reuse its
// connections instead of logging in again for each range.
class SMBAsyncFileResponse {
public:
    static std::optional<RelayTarget> targetForSource(const std::string& src);
    // Registers "smb" with the relay (once; later calls do nothing).
    static void registerWithRelay();
    // The adapter of a server and login, shared by the relay's responses and the browsers.
    static std::shared_ptr<kit::net::SMBRemoteFiles> filesFor(const std::string& host, std::uint16_t port,
                                                              const std::string& user, const std::string& password,
                                                              const std::string& workgroup);
};
