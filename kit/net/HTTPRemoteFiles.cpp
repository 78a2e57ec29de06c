#include "kit/net/HTTPRemoteFiles.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "kit/foundation/URL.h"
#include "kit/net/CurlTransfer.h"

namespace kit::net {

namespace {

using detail::CurlTransfer;
using K = RemoteError::Kind;

bool isHTTPURL(const std::string& url) {
    auto lowerPrefix = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return lowerPrefix("http://") || lowerPrefix("https://");
}

}  // namespace

namespace detail {

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::unique_ptr<CurlRequest> makeHTTPRequest(const std::string& url, const HTTPRemoteFiles::Options& opts,
                                             const std::string& range, RemoteError& error) {
    if (!isHTTPURL(url) || hasLineBreak(url)) {
        error = RemoteError::of(K::Unsupported, "not an http or https URL");
        return nullptr;
    }
    CURL* easy = newEasyHandle(error);
    if (!easy) return nullptr;
    auto r = std::make_unique<CurlRequest>();
    bool ownAgent = false;
    curl_slist* list = nullptr;
    for (const auto& [name, value] : opts.headers) {
        if (hasLineBreak(name) || hasLineBreak(value)) continue;  // a value never adds header lines
        std::string lowerName = name;
        std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lowerName == "user-agent") ownAgent = true;
        list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    r->list.reset(list);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
    if (!ownAgent) curl_easy_setopt(easy, CURLOPT_USERAGENT, kDefaultUserAgent);
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    if (!range.empty()) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    if (!opts.user.empty() || !opts.password.empty()) {
        // Two methods: libcurl asks without a login first and answers the server's challenge, so
        // a password never goes out before the server asked for it. libcurl sends it to the
        // URL's own scheme, host and port only (CURLOPT_UNRESTRICTED_AUTH stays off).
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        curl_easy_setopt(easy, CURLOPT_USERNAME, opts.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, opts.password.c_str());
    }
    if (opts.allowUntrustedCertificate) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    } else if (!opts.trustedCertificates.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, opts.trustedCertificates.c_str());
    }
    r->transfer = std::make_unique<CurlTransfer>(easy, CurlTransfer::Timeouts{opts.connectTimeout, opts.stallTimeout});
    return r;
}

}  // namespace detail

namespace {

using detail::CurlRequest;
using detail::hasLineBreak;

std::unique_ptr<CurlRequest> makeRequest(const std::string& url, const HTTPRemoteFiles::Options& opts,
                                         const std::string& range, RemoteError& error) {
    return detail::makeHTTPRequest(url, opts, range, error);
}

// "bytes 0-0/1234": first byte, last byte and the total ("*" gives none).
struct ContentRange {
    std::optional<std::uint64_t> first, last, total;
};
ContentRange parseContentRange(const std::string& value) {
    ContentRange cr;
    auto sp = value.find(' ');
    if (sp == std::string::npos) return cr;
    auto rest = value.substr(sp + 1);
    auto slash = rest.find('/');
    if (slash == std::string::npos) return cr;
    auto digits = [](const std::string& s) -> std::optional<std::uint64_t> {
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        return std::strtoull(s.c_str(), nullptr, 10);
    };
    cr.total = digits(rest.substr(slash + 1));
    auto span = rest.substr(0, slash);
    auto dash = span.find('-');
    if (dash != std::string::npos) {
        cr.first = digits(span.substr(0, dash));
        cr.last = digits(span.substr(dash + 1));
    }
    return cr;
}

std::string contentTypeOf(const CurlTransfer& t) {
    auto v = t.header("content-type");
    return v ? *v : std::string();
}

class HTTPReader : public detail::CurlReader {
public:
    HTTPReader(std::string url, HTTPRemoteFiles::Options opts) : url(std::move(url)), opts(std::move(opts)) {}

    // One GET from `offset` on; false with the error when the server refuses it.
    bool begin(std::uint64_t offset, RemoteError& error) override {
        auto r = makeRequest(url, opts, std::to_string(offset) + "-" + (limit ? std::to_string(*limit - 1) : ""), error);
        if (!r) return false;
        if (!opts.wholeFileWhenRangeIgnored) r->transfer->skipWhenWhole(offset);
        if (!install(std::move(r), offset, error)) return false;
        auto& t = transfer();
        RemoteError startError;
        bool started = t.start(startError);
        long status = t.responseCode();
        if (!started) {
            // A range that starts at or past the end of the file: nothing to read, no error; the
            // size tells the caller where the end is.
            auto cr = parseContentRange(t.header("content-range").value_or(""));
            if (status == 416 && cr.total && *cr.total <= offset) {
                total = cr.total;
                atEnd = true;
                return true;
            }
            error = startError;
            return false;
        }
        type = contentTypeOf(t);
        if (status == 206) {
            auto cr = parseContentRange(t.header("content-range").value_or(""));
            if (!cr.first || *cr.first != offset) {
                error = RemoteError::of(K::Protocol, "the server answered another range");
                return false;
            }
            total = cr.total;
        } else if (status == 200) {
            curl_off_t length = -1;
            curl_easy_getinfo(t.easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0) total = static_cast<std::uint64_t>(length);
            if (opts.wholeFileWhenRangeIgnored && offset > 0) {
                beginsAt(0);
                limit.reset();
            }
        } else {
            error = detail::errorForStatus(status, "the server");
            return false;
        }
        return true;
    }

private:
    std::string url;
    HTTPRemoteFiles::Options opts;
};

}  // namespace

HTTPRemoteFiles::HTTPRemoteFiles() : HTTPRemoteFiles(Options{}) {}
HTTPRemoteFiles::HTTPRemoteFiles(Options options) : opts(std::move(options)), running(std::make_shared<CurlTransferSet>()) {}
HTTPRemoteFiles::~HTTPRemoteFiles() = default;

std::vector<RemoteEntry> HTTPRemoteFiles::list(const std::string&, RemoteError& error) {
    error = RemoteError::of(K::Unsupported, "an http source has no folders");
    return {};
}

std::optional<HTTPRemoteFiles::Probe> HTTPRemoteFiles::probe(const std::string& url, RemoteError& error) {
    auto r = makeRequest(url, opts, "0-0", error);
    if (!r) return std::nullopt;
    auto& t = *r->transfer;
    t.stopAfter(1);  // a server that ignores the range would send the whole file
    CurlTransferSet::Guard guard(*running, t);
    RemoteError startError;
    bool started = t.start(startError);
    long status = t.responseCode();
    Probe p;
    p.contentType = contentTypeOf(t);
    p.contentDisposition = t.header("content-disposition");
    auto cr = parseContentRange(t.header("content-range").value_or(""));
    if (!started) {
        if (status == 416 && cr.total && *cr.total == 0) {  // an empty file has no first byte
            p.size = 0;
            return p;
        }
        error = startError;
        return std::nullopt;
    }
    if (status == 206) {
        p.size = cr.total;
    } else if (status == 200) {
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) p.size = static_cast<std::uint64_t>(length);
    } else {
        error = detail::errorForStatus(status, "the server");
        return std::nullopt;
    }
    return p;
}

std::optional<RemoteEntry> HTTPRemoteFiles::stat(const std::string& url, RemoteError& error) {
    auto p = probe(url, error);
    if (!p) return std::nullopt;
    RemoteEntry e;
    auto path = url.substr(0, url.find_first_of("?#"));
    e.rawName = remote::lastComponent(path);
    e.name = url::percentUnescape(e.rawName).value_or(e.rawName);
    e.size = p->size;
    return e;
}

std::unique_ptr<RemoteReader> HTTPRemoteFiles::open(const std::string& url, std::uint64_t offset, RemoteError& error,
                                                    std::optional<std::uint64_t> end) {
    auto reader = std::make_unique<HTTPReader>(url, opts);
    if (end && *end > offset) reader->limitTo(*end);
    if (!reader->begin(offset, error)) return nullptr;
    return reader;
}

void HTTPRemoteFiles::cancel() { running->cancelAll(); }

std::string HTTPRemoteFiles::sourceIdentity(const std::string& url) const {
    auto parsed = URL::parse(url);
    return url::redactCredentials(parsed ? parsed->withoutCredentials() : url);
}

}  // namespace kit::net
