#include "app/afp/AFPAsyncFileResponse.h"

#include <mutex>

#include "app/servers/ConvertHttp.h"
#include "kit/foundation/URL.h"
#include "lib/afp/AFPRemoteFiles.h"

namespace {

std::string unescaped(std::string_view s) {
    auto d = kit::url::percentUnescape(s);
    return d ? *d : std::string(s);
}

bool allDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

}  // namespace

std::optional<AFPAsyncFileResponse::Source> AFPAsyncFileResponse::parseSource(const std::string& src) {
    if (src.rfind("afp://", 0) != 0) return std::nullopt;
    std::string_view rest(src);
    rest.remove_prefix(6);
    Source s;
    auto at = rest.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    auto first = rest.substr(0, at);
    if (first.find(':') != std::string_view::npos && first.find('/') == std::string_view::npos) {
        auto colon = first.find(':');
        s.user = loginText(first.substr(0, colon));
        s.password = loginText(first.substr(colon + 1));
        rest.remove_prefix(at + 1);
        at = rest.find('@');
        if (at == std::string_view::npos) return std::nullopt;
    }
    auto sizeText = rest.substr(0, at);
    if (!sizeText.empty() && !allDigits(sizeText)) return std::nullopt;
    if (!sizeText.empty() && sizeText.size() <= 19) s.size = std::stoull(std::string(sizeText));
    rest.remove_prefix(at + 1);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    auto address = afp::AFPRemoteFiles::hostAndPort(rest.substr(0, slash));
    if (!address) return std::nullopt;
    s.host = address->first;
    s.port = address->second;
    s.path = std::string(rest.substr(slash));
    auto where = afp::AFPRemoteFiles::locate(s.path);
    if (!where || where->volume.empty() || where->names.empty()) return std::nullopt;
    return s;
}

std::string AFPAsyncFileResponse::loginText(std::string_view escaped) {
    auto plain = unescaped(escaped);
    return plain == " " ? std::string() : plain;
}

std::optional<RelayTarget> AFPAsyncFileResponse::targetForSource(const std::string& src) {
    auto s = parseSource(src);
    if (!s) return std::nullopt;
    RelayTarget t;
    t.files = std::make_shared<afp::AFPRemoteFiles>(s->host, s->port, s->user, s->password);
    t.path = s->path;
    t.fileName = kit::net::remote::lastComponent(s->path);
    t.size = s->size;
    return t;
}

std::string AFPAsyncFileResponse::sourceFor(const std::string& fileURL, std::uint64_t size) {
    // The size goes after the first "@", the one that ends the login.
    auto at = fileURL.find('@');
    if (at == std::string::npos) return fileURL;
    return fileURL.substr(0, at) + "@" + std::to_string(size) + "@" + fileURL.substr(at + 1);
}

void AFPAsyncFileResponse::registerWithRelay() {
    static std::once_flag once;
    std::call_once(once, [] { ConvertHttp::registerProtocol("afp", AFPAsyncFileResponse::targetForSource); });
}
