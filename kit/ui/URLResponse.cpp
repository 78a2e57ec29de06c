#include "kit/ui/URLResponse.h"

#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/ui/URLAuthentication.h"

namespace kit {

std::optional<std::string> URLResponse::valueForHTTPHeaderField(std::string_view name) const {
    const std::string wanted = text::lowercaseASCII(name);
    for (const auto& [n, v] : headers)
        if (text::lowercaseASCII(n) == wanted) return v;
    return std::nullopt;
}

std::string mimeTypeOfContentType(std::string_view contentType) {
    return text::lowercaseASCII(text::trim(contentType.substr(0, contentType.find(';'))));
}

std::optional<URLProtectionSpace> URLProtectionSpace::serverOf(const std::string& url) {
    auto u = URL::parse(url);
    if (!u || !u->hasAuthority() || u->host().empty()) return std::nullopt;
    URLProtectionSpace s;
    s.protocol = text::lowercaseASCII(u->scheme());
    s.host = text::lowercaseASCII(u->host());
    s.port = u->port().value_or(s.protocol == "https" ? 443 : s.protocol == "http" ? 80 : 0);
    return s;
}

}  // namespace kit
