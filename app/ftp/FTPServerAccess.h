#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kit::net {
class FTPRemoteFiles;
}

// How the FTP screens reach a server: a location ("host:port/folder/", escaped, without the
// scheme) read into its server and path, the passive-mode choice kept per saved server, and the
// adapter of the remote-file interface with the server's login, mode and text encoding. Logins
// go to the adapter as they are, never inside a URL.
namespace ftp {

struct Location {
    std::string host;
    int port = 21;
    std::string rawPath = "/";  // the server's path, escapes removed (its bytes as the server has them)

    // "host:port" ("[v6]:port"), as it stands in a URL.
    std::string serverPart() const;
    // "ftp://host:port/escaped/path": the location named without a login.
    std::string url() const;
    // A location text (with or without "ftp://"); nothing when it gives no FTP URL.
    static std::optional<Location> parse(std::string_view location);
};

// The passive-mode choice of a saved server, kept under its address text in a dictionary of
// their own ("ftpPassiveModeValues"), so an address can never share a key with another setting.
// A choice stored by earlier versions as a top-level setting named by the address is still read
// when the dictionary has none. Only "NO" means active mode; anything else, nothing included,
// means passive.
inline constexpr std::string_view kPassiveModeValues = "ftpPassiveModeValues";
std::optional<std::string> passiveModeValue(std::string_view address);
bool isPassive(std::string_view address);
void setPassiveModeValue(std::string_view address, bool passive);

// The adapter for a server, its login (an empty user name is an anonymous login), its mode and
// its text encoding (the names of the server form; an unknown one is UTF-8).
std::shared_ptr<kit::net::FTPRemoteFiles> filesFor(const Location& location, const std::string& userName,
                                                   const std::string& password, bool passive,
                                                   const std::string& encodingName);

}  // namespace ftp
