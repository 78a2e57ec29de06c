#include "app/smb/SMBAsyncFileResponse.h"

#include <map>
#include <mutex>

#include "app/servers/ConvertHttp.h"
#include "kit/net/SMBRemoteFiles.h"

namespace {
constexpr std::size_t kKeptServers = 8;
}

std::shared_ptr<kit::net::SMBRemoteFiles> SMBAsyncFileResponse::filesFor(const std::string& host, std::uint16_t port,
                                                                         const std::string& user,
                                                                         const std::string& password,
                                                                         const std::string& workgroup) {
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<kit::net::SMBRemoteFiles>> servers;
    auto key = host + "\n" + std::to_string(port) + "\n" + user + "\n" + password + "\n" + workgroup;
    std::lock_guard lock(m);
    auto& files = servers[key];
    if (!files) {
        if (servers.size() > kKeptServers) {
            // The oldest logins go; responses that still read keep their adapter alive.
            for (auto it = servers.begin(); it != servers.end() && servers.size() > kKeptServers;)
                it = it->first == key ? std::next(it) : servers.erase(it);
        }
        kit::net::SMBRemoteFiles::Options o;
        o.port = port;
        files = std::make_shared<kit::net::SMBRemoteFiles>(host, kit::net::SMBRemoteFiles::Login{user, password, workgroup}, o);
    }
    return servers[key];
}

std::optional<RelayTarget> SMBAsyncFileResponse::targetForSource(const std::string& src) {
    auto location = kit::net::SMBLocation::parse(src);
    if (!location || location->path == "/") return std::nullopt;
    RelayTarget t;
    t.files = filesFor(location->host, location->port, location->user, location->password, location->workgroup);
    t.path = location->path;
    t.fileName = kit::net::remote::lastComponent(location->path);
    return t;
}

void SMBAsyncFileResponse::registerWithRelay() {
    static std::once_flag once;
    std::call_once(once, [] { ConvertHttp::registerProtocol("smb", SMBAsyncFileResponse::targetForSource); });
}
