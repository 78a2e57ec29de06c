#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/servers/RelaySource.h"

// The relay's AFP response: "src" is the file's AFP URL with its size put after the login,
// "afp://" user ":" password "@" size "@" server[":" port] "/" volume "/" path (user and password
// percent-escaped as the browsers hold them; the volume and path as the server names them, so a
// name may itself hold "@"). The file is read through the AFP client with the session of that
// server and user, from the offset the player asks for; the relay keeps the source, login
// included, in memory and names it in its URL only by key.
class AFPAsyncFileResponse {
public:
    static std::optional<RelayTarget> targetForSource(const std::string& src);
    // Registers "afp" with the relay (once; the AFP server list and the browser call it).
    static void registerWithRelay();

    // The parts of an AFP relay source.
    struct Source {
        std::string user, password;  // plain (escapes removed)
        std::string host;
        int port = 548;
        std::optional<std::uint64_t> size;
        std::string path;  // "/volume/folder/file"
    };
    static std::optional<Source> parseSource(const std::string& src);
    // The text a user name or password held escaped (as the browsers hold them) stands for: the
    // escapes removed once, and the form's single space for an empty field read as nothing, so a
    // blank is never sent to a server as a login.
    static std::string loginText(std::string_view escaped);
    // The source for a file: `fileURL` is "afp://" user ":" password "@" server "/" volume "/"
    // path as the browser builds it (the login escaped), `size` the listed size.
    static std::string sourceFor(const std::string& fileURL, std::uint64_t size);
};
