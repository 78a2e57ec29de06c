#include "app/webdav/WebDAVAsyncFileResponse.h"

#include <mutex>

#include "app/servers/ConvertHttp.h"
#include "kit/foundation/URL.h"

std::optional<RelayTarget> WebDAVAsyncFileResponse::targetForSource(const std::string& src) {
    auto url = kit::URL::parse(src);
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty()) return std::nullopt;
    auto path = url->path();
    if (path.empty() || path.back() == '/') return std::nullopt;
    kit::net::WebDAVRemoteFiles::Login login{kit::url::percentUnescape(url->user()).value_or(url->user()),
                                             kit::url::percentUnescape(url->password()).value_or(url->password())};
    auto host = url->host();
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string root = url->scheme() + "://" + host + (url->port() ? ":" + std::to_string(*url->port()) : "");
    RelayTarget t;
    t.files = std::make_shared<kit::net::WebDAVRemoteFiles>(root, login);
    t.path = path;
    t.fileName = url->lastPathComponent();
    return t;
}

std::string WebDAVAsyncFileResponse::sourceFor(const std::string& fileURL, const kit::net::WebDAVRemoteFiles::Login& login) {
    auto scheme = fileURL.find("://");
    if (scheme == std::string::npos) return fileURL;
    return fileURL.substr(0, scheme + 3) + kit::url::encodeToPercentEscapeString(login.user) + ":" +
           kit::url::encodeToPercentEscapeString(login.password) + "@" + fileURL.substr(scheme + 3);
}

void WebDAVAsyncFileResponse::registerWithRelay() {
    static std::once_flag once;
    std::call_once(once, [] { ConvertHttp::registerProtocol("webdav", WebDAVAsyncFileResponse::targetForSource); });
}
