#include "app/servers/RelaySource.h"

#include "kit/foundation/Text.h"
#include "kit/net/HTTPRange.h"
#include "kit/net/HTTPRemoteFiles.h"
#include "kit/net/RemoteHTTPSource.h"

namespace relay {

namespace {

using kit::net::RemoteError;
using K = RemoteError::Kind;

// Bytes read at a time and kept ready ahead of the player.
constexpr std::size_t kChunk = 524288;
constexpr std::size_t kReadAhead = 4 * kChunk;

// The first item of a "Range" header when it names its first byte ("bytes=500-", "bytes=0-99"),
// with the byte after its last when it names that too; nothing for a suffix ("bytes=-500", which
// needs the size) or a header that does not parse.
struct RangeStart {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> end;
};
std::optional<RangeStart> rangeStart(std::string_view header) {
    auto eq = header.find('=');
    if (eq == std::string_view::npos || kit::text::lowercaseASCII(kit::text::trim(header.substr(0, eq))) != "bytes")
        return std::nullopt;
    auto list = header.substr(eq + 1);
    bool several = list.find(',') != std::string_view::npos;
    auto item = kit::text::trim(list.substr(0, list.find(',')));
    auto dash = item.find('-');
    auto number = [](const std::string& s) -> std::optional<std::uint64_t> {
        if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        return std::strtoull(s.c_str(), nullptr, 10);
    };
    if (dash == std::string::npos) return std::nullopt;
    auto first = number(item.substr(0, dash));
    if (!first) return std::nullopt;
    RangeStart r{*first, std::nullopt};
    auto last = number(item.substr(dash + 1));
    if (last && *last >= *first && !several) r.end = *last + 1;
    return r;
}

}  // namespace

int statusFor(const RemoteError& error) {
    switch (error.kind) {
        case K::NotFound: return 404;
        case K::AccessDenied: return 403;
        case K::Timeout: return 504;
        default: return 502;
    }
}

std::string contentTypeFor(std::string_view fileName, std::string_view probedType) {
    if (kit::text::hasSuffixCaseInsensitive(fileName, ".mp3")) return "audio/mpeg";
    auto type = kit::text::lowercaseASCII(probedType.substr(0, probedType.find(';')));
    type = kit::text::trim(type);
    if (kit::text::hasPrefix(type, "video/") || kit::text::hasPrefix(type, "audio/")) return type;
    return "video/mp4";
}

std::shared_ptr<kit::net::HTTPResponse> responseFor(std::function<std::optional<RelayTarget>()> makeTarget,
                                                    std::weak_ptr<kit::net::HTTPConnection> connection) {
    // The request's range, read here on the connection's thread: the file is opened where the
    // player wants its first byte.
    std::optional<std::string> range;
    bool head = false;
    if (auto c = connection.lock()) {
        range = c->getRequest().headerField("Range");
        head = c->getRequest().method == "HEAD";
    }
    using Opened = kit::net::HTTPSourceResponse::Opened;
    auto open = [makeTarget = std::move(makeTarget), range, head]() -> Opened {
        Opened o;
        auto target = makeTarget();
        if (!target || !target->files) {
            o.status = 404;
            return o;
        }
        auto& files = target->files;
        RemoteError error;
        std::string probedType;
        auto size = target->size;
        auto* http = dynamic_cast<kit::net::HTTPRemoteFiles*>(files.get());
        // Where the player's first range begins, when that needs no size: an HTTP source then
        // tells its size and type in the answer to the read itself, without a probe first.
        auto start = range ? rangeStart(*range) : std::optional<RangeStart>(RangeStart{});
        if (!size && !(http && start && !head)) {
            if (http) {
                auto p = http->probe(target->path, error);
                if (!p) {
                    o.status = statusFor(error);
                    return o;
                }
                size = p->size;
                probedType = p->contentType;
            } else {
                auto entry = files->stat(target->path, error);
                if (!entry || entry->isFolder()) {
                    o.status = entry ? 404 : statusFor(error);
                    return o;
                }
                size = entry->size;
            }
        }
        std::uint64_t first = 0;
        std::optional<std::uint64_t> end;  // a closed range: only that much is asked of the source first
        if (range && size) {
            auto rr = kit::net::parseRangeHeader(*range, *size);
            if (rr.kind == kit::net::RangeRequest::Kind::Partial) {
                first = rr.ranges.front().first;
                if (rr.ranges.size() == 1) end = rr.ranges.front().last + 1;
            }
        } else if (start) {
            first = start->first;
            end = start->end;
        }
        if (head) end = first + 1;
        std::unique_ptr<kit::net::RemoteReader> reader;
        if (!size || first < *size) {  // past the end the connection answers 416 by itself
            reader = files->open(target->path, first, error, end);
            if (!reader) {
                o.status = statusFor(error);
                return o;
            }
            if (auto s = reader->size()) size = s;  // the server knows best how much it will send
            if (probedType.empty()) probedType = reader->contentType();
        }
        o.source = std::make_shared<kit::net::RemoteHTTPSource>(files, target->path, size, std::move(reader));
        o.headers.set("Content-Type", contentTypeFor(target->fileName, probedType));
        return o;
    };
    return kit::net::HTTPSourceResponse::opening(std::move(open), std::move(connection),
                                                 kit::net::HTTPSourceResponse::Options{kChunk, kReadAhead});
}

SplitSource splitCredentials(std::string_view protocol, std::string_view src) {
    SplitSource out{std::string(src), false};
    if (protocol == "smb" || protocol == "webdav" || protocol == "afp" || protocol == "ftp") {
        auto scheme = src.find("://");
        if (scheme == std::string_view::npos) return out;
        auto rest = src.substr(scheme + 3);
        auto at = rest.find('@');
        auto slash = rest.find('/');
        if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at)) return out;
        // SMB and WebDAV: any "@" before the path ends the user information. AFP and FTP put the size
        // between two "@": the first field is the user information only when it holds ":".
        auto field = rest.substr(0, at);
        if ((protocol == "afp" || protocol == "ftp") && field.find(':') == std::string_view::npos) return out;
        out.open = std::string(src.substr(0, scheme + 3)) + std::string(rest.substr(at + 1));
        out.hadCredentials = true;
    } else if (protocol == "box") {
        auto parts = splitNamedURL(src, true);
        if (!parts || parts->token.empty()) return out;
        out.open = parts->name + "@" + parts->url;
        out.hadCredentials = true;
    }
    return out;
}

std::optional<NamedURL> splitNamedURL(std::string_view src, bool withToken) {
    std::size_t at = std::string_view::npos;
    for (auto scheme : {"@http://", "@https://"}) {
        auto p = kit::text::lowercaseASCII(src).find(scheme);
        if (p != std::string::npos && (at == std::string_view::npos || p < at)) at = p;
    }
    if (at == std::string_view::npos) return std::nullopt;
    NamedURL out;
    out.url = std::string(src.substr(at + 1));
    auto head = src.substr(0, at);
    if (withToken) {
        auto last = head.rfind('@');
        if (last == std::string_view::npos) return std::nullopt;
        out.token = std::string(head.substr(last + 1));
        head = head.substr(0, last);
    }
    out.name = std::string(head);
    return out;
}

}  // namespace relay
