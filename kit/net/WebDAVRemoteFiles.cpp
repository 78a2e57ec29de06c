#include "kit/net/WebDAVRemoteFiles.h"

#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/net/CurlTransfer.h"

namespace kit::net {

namespace {

using K = RemoteError::Kind;

// The path part of an href: a whole URL loses its scheme and authority, and a query or fragment goes.
std::string hrefPath(const std::string& href) {
    std::string path = href;
    auto scheme = path.find("://");
    if (scheme != std::string::npos && path.find('/') > scheme) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    return path.substr(0, path.find_first_of("?#"));
}

// Unescaped, without trailing slashes and with no doubled ones, so two spellings of one path match.
std::string comparable(const std::string& escapedPath) {
    std::string bytes = url::percentUnescapeBytes(escapedPath);
    std::string out;
    for (char c : bytes)
        if (!(c == '/' && !out.empty() && out.back() == '/')) out += c;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

RemoteEntry entryOf(const DAVResponseItem& item, const std::string& nameBytes) {
    RemoteEntry e;
    e.rawName = url::encodeToPercentEscapeString(nameBytes);
    e.name = text::utf8OrLatin1(nameBytes);
    e.type = item.isCollection() ? RemoteEntry::Type::Folder : RemoteEntry::Type::File;
    if (!item.isCollection()) e.size = static_cast<std::uint64_t>(std::max<std::int64_t>(item.contentLength, 0));
    if (item.modificationDate) e.date = *item.modificationDate;
    return e;
}

}  // namespace

const char* const WebDAVRemoteFiles::kPropfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<D:propfind xmlns:D=\"DAV:\"><D:allprop/></D:propfind>";

WebDAVRemoteFiles::WebDAVRemoteFiles(std::string rootURL, std::optional<Login> login)
    : WebDAVRemoteFiles(std::move(rootURL), std::move(login), Options{}) {}

WebDAVRemoteFiles::WebDAVRemoteFiles(std::string rootURL, std::optional<Login> l, Options options)
    : root(std::move(rootURL)),
      login(std::move(l)),
      opts(std::move(options)),
      running(std::make_shared<CurlTransferSet>()),
      reader(httpOptions()) {}

WebDAVRemoteFiles::~WebDAVRemoteFiles() = default;

HTTPRemoteFiles::Options WebDAVRemoteFiles::httpOptions() const {
    HTTPRemoteFiles::Options o;
    o.connectTimeout = opts.connectTimeout;
    o.stallTimeout = opts.stallTimeout;
    if (login) {
        o.user = login->user;
        o.password = login->password;
    }
    o.trustedCertificates = opts.trustedCertificates;
    o.allowUntrustedCertificate = opts.allowUntrustedCertificate;
    return o;
}

std::string WebDAVRemoteFiles::depthHeader(unsigned depth) { return depth >= 2 ? "infinity" : std::to_string(depth); }

std::optional<std::string> WebDAVRemoteFiles::request(const std::string& method, const std::string& path,
                                                      const std::vector<std::pair<std::string, std::string>>& headers,
                                                      const std::string& body, std::size_t maxBytes, RemoteError& error) {
    auto options = httpOptions();
    options.headers = headers;
    RemoteError failure;
    auto r = detail::makeHTTPRequest(urlFor(path), options, {}, failure);
    if (!r) {
        error = failure;
        return std::nullopt;
    }
    CURL* easy = r->transfer->easy();
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    // WebDAV is HTTP/1.1; a body sent again after a login challenge breaks some servers' HTTP/2.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (!body.empty() || method == "PUT") {
        // The size first, so the body is copied whole whatever bytes it holds.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    CurlTransferSet::Guard guard(*running, *r->transfer);
    auto answer = r->transfer->readAll(maxBytes, failure);
    if (!answer) error = failure;
    return answer;
}

std::optional<std::vector<DAVResponseItem>> WebDAVRemoteFiles::propfind(const std::string& path, unsigned depth,
                                                                        RemoteError& error) {
    auto body = request("PROPFIND", path, {{"Depth", depthHeader(depth)}, {"Content-Type", "application/xml"}},
                        kPropfindBody, opts.maxListingBytes, error);
    if (!body) return std::nullopt;
    std::string why;
    auto items = DAVListingParser(std::move(*body)).parse(&why);
    if (!items) {
        error = RemoteError::of(K::Protocol, "the server's listing cannot be read: " + why);
        return std::nullopt;
    }
    return items;
}

std::vector<RemoteEntry> WebDAVRemoteFiles::entriesOf(const std::vector<DAVResponseItem>& items,
                                                      const std::string& rootURL, const std::string& folderPath) {
    auto folderURL = URL::parse(rootURL + folderPath);
    std::string folder = comparable(folderURL ? folderURL->path() : hrefPath(rootURL + folderPath));
    std::vector<RemoteEntry> entries;
    for (const auto& item : items) {
        auto path = hrefPath(item.rawHref);
        auto whole = comparable(path);
        if (whole == folder) continue;  // the folder itself, not a child of the same name
        auto slash = whole.rfind('/');
        std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") continue;
        entries.push_back(entryOf(item, name));
    }
    return entries;
}

std::vector<RemoteEntry> WebDAVRemoteFiles::list(const std::string& folderPath, RemoteError& error) {
    // A collection's URL ends in "/"; asked without it, servers answer with a redirect.
    auto folder = folderPath.empty() || folderPath.back() != '/' ? folderPath + "/" : folderPath;
    auto items = propfind(folder, 1, error);
    if (!items) return {};
    return entriesOf(*items, root, folder);
}

std::optional<RemoteEntry> WebDAVRemoteFiles::stat(const std::string& path, RemoteError& error) {
    auto items = propfind(path, 0, error);
    if (!items) return std::nullopt;
    if (items->empty()) {
        error = RemoteError::of(K::NotFound, "the server listed nothing");
        return std::nullopt;
    }
    auto name = remote::lastComponent(comparable(hrefPath(items->front().rawHref)));
    return entryOf(items->front(), name);
}

std::unique_ptr<RemoteReader> WebDAVRemoteFiles::open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                                      std::optional<std::uint64_t> end) {
    return reader.open(urlFor(path), offset, error, end);
}

bool WebDAVRemoteFiles::remove(const std::string& path, bool, RemoteError& error) {
    return request("DELETE", path, {}, {}, 1u << 20, error).has_value();
}

bool WebDAVRemoteFiles::rename(const std::string& from, const std::string& to, RemoteError& error) {
    if (detail::hasLineBreak(to)) {
        error = RemoteError::of(K::Failed, "a name cannot hold a line break");
        return false;
    }
    return request("MOVE", from, {{"Destination", urlFor(to)}, {"Overwrite", "F"}}, {}, 1u << 20, error).has_value();
}

bool WebDAVRemoteFiles::copy(const std::string& from, const std::string& to, bool overwrite, RemoteError& error) {
    if (detail::hasLineBreak(to)) {
        error = RemoteError::of(K::Failed, "a name cannot hold a line break");
        return false;
    }
    return request("COPY", from, {{"Destination", urlFor(to)}, {"Overwrite", overwrite ? "T" : "F"}}, {}, 1u << 20, error)
        .has_value();
}

bool WebDAVRemoteFiles::put(const std::string& path, const std::string& data, RemoteError& error) {
    return request("PUT", path, {{"Content-Type", "application/octet-stream"}}, data, 1u << 20, error).has_value();
}

bool WebDAVRemoteFiles::makeFolder(const std::string& path, RemoteError& error) {
    return request("MKCOL", path, {}, {}, 1u << 20, error).has_value();
}

void WebDAVRemoteFiles::cancel() {
    running->cancelAll();
    reader.cancel();
}

std::string WebDAVRemoteFiles::sourceIdentity(const std::string& path) const {
    return url::redactCredentials(urlFor(path));
}

}  // namespace kit::net
