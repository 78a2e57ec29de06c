#include "kit/ui/detail/HeadlessWebEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"

namespace kit::detail {

namespace {

constexpr std::size_t kMaxPage = 16 * 1024 * 1024;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool displayable(const std::string& contentType) {
    std::string t = lower(contentType.substr(0, contentType.find(';')));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t.empty() || t.rfind("text/", 0) == 0 || t.rfind("image/", 0) == 0 || t == "application/xhtml+xml" ||
           t == "application/xml" || t == "application/json" || t == "application/javascript";
}

struct Transfer {
    std::shared_ptr<std::atomic<bool>> cancelled;
    HeadlessWebEngine::Response* r;
    bool headersDone = false;
    long statusSeen = 0;
    std::string contentType;
};

size_t onHeader(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    std::string line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->contentType.clear();
        auto sp = line.find(' ');
        t->statusSeen = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
    } else if (lower(line.substr(0, 13)) == "content-type:") {
        std::string v = line.substr(13);
        v.erase(0, v.find_first_not_of(" \t"));
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.pop_back();
        t->contentType = v;
    }
    return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    if (t->cancelled->load()) return 0;
    // The headers of the final response are known with the first bytes of its body.
    if (t->statusSeen >= 200 && t->statusSeen < 300 && !displayable(t->contentType)) {
        t->r->interrupted = true;
        return 0;
    }
    if (t->r->body.size() + size * n > kMaxPage) return 0;
    t->r->body.append(data, size * n);
    return size * n;
}

int onProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(p)->cancelled->load() ? 1 : 0;
}

HeadlessWebEngine::Response perform(const URLRequest& req, const std::shared_ptr<std::atomic<bool>>& cancelled) {
    HeadlessWebEngine::Response r;
    CURL* c = curl_easy_init();
    if (!c) {
        r.curlCode = CURLE_FAILED_INIT;
        return r;
    }
    Transfer t{cancelled, &r, false, 0, {}};
    curl_slist* headers = nullptr;
    for (auto& [n, v] : req.headers) {
        std::string h = n + ": " + v;
        if (h.find('\r') == std::string::npos && h.find('\n') == std::string::npos) headers = curl_slist_append(headers, h.c_str());
    }
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/5.0 (X11; Linux) Quorivista");
    long timeoutMs = long(std::clamp(req.timeoutInterval, 1.0, 600.0) * 1000);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 30000L));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (req.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(req.body.size()));
    } else if (req.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (req.method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    r.curlCode = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    char* s = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &s) == CURLE_OK && s) r.contentType = s;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &s) == CURLE_OK && s) r.redirectURL = s;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &s) == CURLE_OK && s) r.effectiveURL = s;
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    return r;
}

long urlErrorFor(long curlCode) {
    switch (curlCode) {
        case CURLE_COULDNT_CONNECT: return URLErrorCannotConnectToHost;
        case CURLE_COULDNT_RESOLVE_HOST: return URLErrorCannotFindHost;
        case CURLE_OPERATION_TIMEDOUT: return URLErrorTimedOut;
        case CURLE_UNSUPPORTED_PROTOCOL: return URLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return URLErrorBadURL;
        case CURLE_ABORTED_BY_CALLBACK: return URLErrorCancelled;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE: return URLErrorNetworkConnectionLost;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: return URLErrorSecureConnectionFailed;
        default: return URLErrorUnknown;
    }
}

std::string decodeEntities(std::string s) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
    for (auto& [from, to] : entities) {
        std::size_t pos = 0;
        std::string f = from;
        while ((pos = s.find(f, pos)) != std::string::npos) {
            s.replace(pos, f.size(), to);
            pos += std::string(to).size();
        }
    }
    return s;
}

std::string collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (unsigned char c : s) {
        if (std::isspace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += char(c);
    }
    return out;
}

std::string titleOf(const std::string& html) {
    std::string l = lower(html);
    auto open = l.find("<title");
    if (open == std::string::npos) return {};
    auto start = l.find('>', open);
    auto end = l.find("</title>", start);
    if (start == std::string::npos || end == std::string::npos) return {};
    return collapse(decodeEntities(html.substr(start + 1, end - start - 1)));
}

std::string stripTags(const std::string& s) {
    std::string out;
    bool inTag = false;
    for (char c : s) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) out += c;
    }
    return collapse(decodeEntities(out));
}

// The links of a page: (address, text) of each <a href=...>...</a>.
std::vector<std::pair<std::string, std::string>> linksOf(const std::string& html) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string l = lower(html);
    std::size_t pos = 0;
    while ((pos = l.find("<a", pos)) != std::string::npos) {
        std::size_t tagEnd = l.find('>', pos);
        if (tagEnd == std::string::npos) break;
        if (pos + 2 >= l.size() || !std::isspace(static_cast<unsigned char>(l[pos + 2]))) {
            pos += 2;
            continue;
        }
        std::size_t h = l.find("href", pos);
        std::string href;
        if (h != std::string::npos && h < tagEnd) {
            std::size_t eq = l.find_first_not_of(" \t\r\n", h + 4);
            if (eq < tagEnd && l[eq] == '=') {
                std::size_t v = l.find_first_not_of(" \t\r\n", eq + 1);
                if (v < tagEnd && (l[v] == '"' || l[v] == '\'')) {
                    std::size_t close = l.find(l[v], v + 1);
                    if (close != std::string::npos) {
                        href = html.substr(v + 1, close - v - 1);
                        tagEnd = l.find('>', close);
                        if (tagEnd == std::string::npos) break;
                    }
                } else if (v < tagEnd) {
                    std::size_t e = v;
                    while (e < tagEnd && !std::isspace(static_cast<unsigned char>(l[e]))) ++e;
                    href = html.substr(v, e - v);
                }
            }
        }
        std::size_t close = l.find("</a", tagEnd);
        if (close == std::string::npos) break;
        out.emplace_back(decodeEntities(href), stripTags(html.substr(tagEnd + 1, close - tagEnd - 1)));
        pos = close;
    }
    return out;
}

void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string HeadlessWebEngine::resolve(const std::string& base, const std::string& link) {
    CURLU* u = curl_url();
    std::string out;
    if (!base.empty() && base != "about:blank") curl_url_set(u, CURLUPART_URL, base.c_str(), 0);
    if (curl_url_set(u, CURLUPART_URL, link.c_str(), 0) == CURLUE_OK) {
        char* s = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &s, 0) == CURLUE_OK) {
            out = s;
            curl_free(s);
        }
    }
    curl_url_cleanup(u);
    return out;
}

HeadlessWebEngine::HeadlessWebEngine() { ensureCurl(); }

HeadlessWebEngine::~HeadlessWebEngine() {
    if (inFlight) inFlight->cancelled = true;
}

void HeadlessWebEngine::fail(long code, const char* domain, std::string description) {
    loading = false;
    if (client) client->backendDidFail(Error{domain, code, std::move(description)});
}

void HeadlessWebEngine::load(const URLRequest& request) {
    start(request, -1);
}

void HeadlessWebEngine::start(const URLRequest& request, int historyIndex) {
    if (loading) {
        // The load it replaces ends as cancelled, as in the toolkit's web view.
        if (inFlight) inFlight->cancelled = true;
        fail(URLErrorCancelled, URLErrorDomain, "cancelled");
    }
    ++generation;
    loading = true;
    redirects = 0;
    unsigned gen = generation;
    dispatchMain([weak = std::weak_ptr<char>(token), this, gen] {
        if (weak.expired() || gen != generation || !loading) return;
        if (client) client->backendDidStart();
    });
    fetch(request, historyIndex);
}

void HeadlessWebEngine::fetch(const URLRequest& request, int historyIndex) {
    auto cancel = std::make_shared<Fetch>();
    inFlight = cancel;
    unsigned gen = generation;
    auto flag = std::shared_ptr<std::atomic<bool>>(cancel, &cancel->cancelled);
    Thread::background("qv-web-fetch", [weak = std::weak_ptr<char>(token), this, gen, request, historyIndex, flag] {
        Response r = perform(request, flag);
        dispatchMain([weak, this, gen, request, historyIndex, r = std::move(r)]() mutable {
            if (weak.expired()) return;
            received(gen, request, historyIndex, std::move(r));
        });
    });
}

void HeadlessWebEngine::received(unsigned gen, const URLRequest& request, int historyIndex, Response r) {
    if (gen != generation || !loading) return;
    inFlight.reset();
    if (r.interrupted) return fail(WebKitErrorFrameLoadInterrupted, WebKitErrorDomain, "Frame load interrupted");
    if (r.curlCode != CURLE_OK) return fail(urlErrorFor(r.curlCode), URLErrorDomain, curl_easy_strerror(CURLcode(r.curlCode)));
    bool redirect = (r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308) &&
                    !r.redirectURL.empty();
    if (redirect) {
        if (++redirects > 10) return fail(-1007, URLErrorDomain, "too many HTTP redirects");
        URLRequest next = request;
        next.url = r.redirectURL;
        if (r.status == 301 || r.status == 302 || r.status == 303) {
            if (next.method == "POST") next.body.clear();
            if (next.method != "HEAD") next.method = "GET";
        }
        if (client && !client->backendShouldStart(next, WebViewNavigationType::Other))
            return fail(WebKitErrorFrameLoadInterrupted, WebKitErrorDomain, "Frame load interrupted");
        return fetch(next, historyIndex);
    }
    url = r.effectiveURL.empty() ? request.url : r.effectiveURL;
    page = std::move(r.body);
    status = r.status;
    pageTitle = titleOf(page);
    if (historyIndex >= 0) {
        index = historyIndex;
    } else {
        history.resize(std::size_t(index + 1));
        history.push_back(url);
        index = int(history.size()) - 1;
    }
    loading = false;
    if (client) client->backendDidFinish();
}

void HeadlessWebEngine::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (loading) stopLoading();
    ++generation;
    page = html;
    url = baseURL.empty() ? "about:blank" : baseURL;
    pageTitle = titleOf(page);
    status = 200;
    history.resize(std::size_t(index + 1));
    history.push_back(url);
    index = int(history.size()) - 1;
    loading = true;
    unsigned gen = generation;
    dispatchMain([weak = std::weak_ptr<char>(token), this, gen] {
        if (weak.expired() || gen != generation) return;
        if (client) client->backendDidStart();
        loading = false;
        if (client) client->backendDidFinish();
    });
}

void HeadlessWebEngine::stopLoading() {
    if (!loading) return;
    ++generation;
    if (inFlight) inFlight->cancelled = true;
    inFlight.reset();
    fail(URLErrorCancelled, URLErrorDomain, "cancelled");
}

void HeadlessWebEngine::reload() {
    if (index < 0) return;
    URLRequest r = URLRequest::requestWithURL(history[index]);
    if (client && !client->backendShouldStart(r, WebViewNavigationType::Reload)) return;
    start(r, index);
}

void HeadlessWebEngine::goBack() {
    if (!canGoBack()) return;
    URLRequest r = URLRequest::requestWithURL(history[index - 1]);
    if (client && !client->backendShouldStart(r, WebViewNavigationType::BackForward)) return;
    start(r, index - 1);
}

void HeadlessWebEngine::goForward() {
    if (!canGoForward()) return;
    URLRequest r = URLRequest::requestWithURL(history[index + 1]);
    if (client && !client->backendShouldStart(r, WebViewNavigationType::BackForward)) return;
    start(r, index + 1);
}

std::string HeadlessWebEngine::evaluateJavaScript(const std::string& script) {
    std::string s = script;
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) || c == ';'; }), s.end());
    if (s == "document.title") return pageTitle;
    if (s == "document.URL" || s == "document.location.href" || s == "window.location.href" || s == "location.href")
        return url;
    if (s == "document.documentElement.outerHTML" || s == "document.body.innerHTML") return page;
    return {};
}

bool HeadlessWebEngine::followLink(const std::string& hrefOrText) {
    for (auto& [href, text] : linksOf(page)) {
        if (href != hrefOrText && text != hrefOrText) continue;
        std::string target = resolve(url, href);
        if (target.empty()) return false;
        URLRequest r = URLRequest::requestWithURL(target);
        if (client && !client->backendShouldStart(r, WebViewNavigationType::LinkClicked)) return true;
        start(r, -1);
        return true;
    }
    return false;
}

}  // namespace kit::detail
