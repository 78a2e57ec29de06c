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
// A login the server keeps refusing is given up on, whatever the client answers.
constexpr int kMaxRefusedLogins = 10;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(" \t"));
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

struct Transfer {
    std::shared_ptr<std::atomic<bool>> cancelled;
    HeadlessWebEngine::Response* r;
    long statusSeen = 0;
    std::string contentType;
};

// The header fields of the last response (a redirect's or a refusal's come before it).
size_t onHeader(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    std::string line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->contentType.clear();
        t->r->headers.clear();
        auto sp = line.find(' ');
        t->statusSeen = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
    } else if (auto colon = line.find(':'); colon != std::string::npos && colon > 0) {
        std::string name = trimmed(line.substr(0, colon)), value = trimmed(line.substr(colon + 1));
        if (lower(name) == "content-type") t->contentType = value;
        t->r->headers.emplace_back(std::move(name), std::move(value));
    }
    return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    if (t->cancelled->load()) return 0;
    // The headers of the final response are known with the first bytes of its body.
    if (t->statusSeen >= 200 && t->statusSeen < 300 && !WebView::showsAsPage(t->contentType)) {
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

HeadlessWebEngine::Response perform(const URLRequest& req, const std::shared_ptr<std::atomic<bool>>& cancelled,
                                    const std::optional<URLCredential>& credential, const std::string& authMethod) {
    HeadlessWebEngine::Response r;
    CURL* c = curl_easy_init();
    if (!c) {
        r.curlCode = CURLE_FAILED_INIT;
        return r;
    }
    Transfer t{cancelled, &r, 0, {}};
    curl_slist* headers = nullptr;
    for (auto& [n, v] : req.headers) {
        std::string h = n + ": " + v;
        if (h.find('\r') == std::string::npos && h.find('\n') == std::string::npos) headers = curl_slist_append(headers, h.c_str());
    }
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed one by one by the engine, so that a login never travels along one.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/5.0 (X11; Linux) Quorivista");
    if (credential) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, authMethod == "Digest" ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, credential->user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, credential->password.c_str());
    }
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

void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string HeadlessWebEngine::resolve(const std::string& base, const std::string& link) {
    CURLU* u = curl_url();
    std::string out;
    // Links to any scheme (rtsp, mms, smb...) resolve: the delegate decides what becomes of them.
    if (!base.empty() && base != "about:blank") curl_url_set(u, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (curl_url_set(u, CURLUPART_URL, link.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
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
    if (inFlight) *inFlight = true;
}

std::vector<std::string> HeadlessWebEngine::frameURLs() const {
    std::vector<std::string> out;
    for (const auto& f : frames) out.push_back(f.url);
    return out;
}

void HeadlessWebEngine::fail(long code, const char* domain, std::string description) {
    loading = false;
    pendingFrames.clear();
    if (client) client->backendDidFail(Error{domain, code, std::move(description)});
}

void HeadlessWebEngine::finish() {
    loading = false;
    if (client) client->backendDidFinish();
}

void HeadlessWebEngine::load(const URLRequest& request) { start(request, -1); }

void HeadlessWebEngine::start(const URLRequest& request, int historyIndex) {
    Navigation nav;
    nav.request = request;
    nav.historyIndex = historyIndex;
    begin(std::move(nav));
}

void HeadlessWebEngine::startFrame(const URLRequest& request, int frame) {
    Navigation nav;
    nav.request = request;
    nav.frame = frame;
    begin(std::move(nav));
}

void HeadlessWebEngine::begin(Navigation nav) {
    if (loading) {
        // The load it replaces ends as cancelled, as in the toolkit's web view.
        if (inFlight) *inFlight = true;
        fail(URLErrorCancelled, URLErrorDomain, "cancelled");
    }
    ++generation;
    loading = true;
    pendingFrames.clear();
    unsigned gen = generation;
    dispatchMain([weak = std::weak_ptr<char>(token), this, gen] {
        if (weak.expired() || gen != generation || !loading) return;
        if (client) client->backendDidStart();
    });
    fetch(std::move(nav));
}

void HeadlessWebEngine::fetch(Navigation nav) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    inFlight = cancelled;
    unsigned gen = generation;
    Thread::background("qv-web-fetch", [weak = std::weak_ptr<char>(token), this, gen, nav = std::move(nav), cancelled]() mutable {
        Response r = perform(nav.request, cancelled, nav.credential, nav.credentialSpace.authenticationMethod);
        dispatchMain([weak, this, gen, nav = std::move(nav), r = std::move(r)]() mutable {
            if (weak.expired()) return;
            received(gen, std::move(nav), std::move(r));
        });
    });
}

void HeadlessWebEngine::received(unsigned gen, Navigation nav, Response r) {
    if (gen != generation || !loading) return;
    inFlight.reset();
    const bool frame = nav.frame >= 0;
    if (r.curlCode != CURLE_OK && !r.interrupted) {
        if (frame) return nextFrame();
        return fail(urlErrorFor(r.curlCode), URLErrorDomain, curl_easy_strerror(CURLcode(r.curlCode)));
    }
    bool redirect = (r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308) &&
                    !r.redirectURL.empty();
    if (redirect) {
        if (++nav.redirects > 10) {
            if (frame) return nextFrame();
            return fail(-1007, URLErrorDomain, "too many HTTP redirects");
        }
        URLRequest next = nav.request;
        next.url = r.redirectURL;
        if (r.status == 301 || r.status == 302 || r.status == 303) {
            if (next.method == "POST") {
                next.body.clear();
                next.headers.erase(std::remove_if(next.headers.begin(), next.headers.end(),
                                                  [](const auto& h) { return lower(h.first) == "content-type"; }),
                                   next.headers.end());
            }
            if (next.method != "HEAD") next.method = "GET";
        }
        if (client && !client->backendShouldStart(next, WebViewNavigationType::Other)) {
            if (frame) return nextFrame();
            return fail(WebKitErrorFrameLoadInterrupted, WebKitErrorDomain, "Frame load interrupted");
        }
        if (gen != generation) return;
        nav.request = std::move(next);
        nav.credential.reset();  // a login belongs to the request it was given for
        return fetch(std::move(nav));
    }
    if (challenge(gen, nav, r)) return;
    deliver(gen, std::move(nav), std::move(r));
}

void HeadlessWebEngine::deliver(unsigned gen, Navigation nav, Response r) {
    const bool frame = nav.frame >= 0;
    URLResponse response{r.effectiveURL.empty() ? nav.request.url : r.effectiveURL, r.status,
                         mimeTypeOfContentType(r.contentType), r.headers};
    if (client) client->backendDidReceiveResponse(response, !frame);
    if (gen != generation || !loading) return;  // the client went elsewhere
    if (r.interrupted || (r.status >= 200 && r.status < 300 && !WebView::showsAsPage(r.contentType))) {
        if (frame) return nextFrame();
        return fail(WebKitErrorFrameLoadInterrupted, WebKitErrorDomain, "Frame load interrupted");
    }
    if (frame) return frameArrived(nav, std::move(r));
    pageArrived(nav, std::move(r));
}

// A refusal that asks for a login (Basic or Digest): the client is asked, and the request goes
// again with its answer, or the refusal is shown as the page.
bool HeadlessWebEngine::challenge(unsigned gen, Navigation& nav, const Response& r) {
    if (r.status != 401) return false;
    std::string method, realm;
    for (const auto& [name, value] : r.headers) {
        if (lower(name) != "www-authenticate") continue;
        std::string scheme = lower(value.substr(0, value.find(' ')));
        if (scheme != "basic" && scheme != "digest") continue;
        method = scheme == "basic" ? "Basic" : "Digest";
        auto at = lower(value).find("realm=");
        if (at != std::string::npos) {
            std::string rest = value.substr(at + 6);
            if (!rest.empty() && rest.front() == '"') {
                auto close = rest.find('"', 1);
                realm = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            } else {
                realm = rest.substr(0, rest.find_first_of(", "));
            }
        }
        break;
    }
    auto space = URLProtectionSpace::serverOf(nav.request.url);
    if (method.empty() || !space) return false;
    space->realm = realm;
    space->authenticationMethod = method;
    int& refused = nav.refused[*space];
    if (nav.credential && nav.credentialSpace == *space) ++refused;
    if (refused >= kMaxRefusedLogins || !client) return false;
    auto answer = [weak = std::weak_ptr<char>(token), this, gen, nav, r, space = *space](
                      std::optional<URLCredential> credential) {
        dispatchMain([weak, this, gen, nav, r, space, credential]() mutable {
            if (weak.expired() || gen != generation || !loading) return;
            if (credential) {
                nav.credential = std::move(credential);
                nav.credentialSpace = space;
                return fetch(std::move(nav));
            }
            // Refused: the page is what the server sent with its refusal.
            deliver(gen, std::move(nav), std::move(r));
        });
    };
    client->backendDidReceiveAuthenticationChallenge(
        std::make_shared<AuthenticationChallenge>(*space, refused, std::move(answer)));
    return true;
}

void HeadlessWebEngine::pageArrived(const Navigation& nav, Response r) {
    url = r.effectiveURL.empty() ? nav.request.url : r.effectiveURL;
    page = std::move(r.body);
    status = r.status;
    std::string charset;
    if (auto at = lower(r.contentType).find("charset="); at != std::string::npos)
        charset = trimmed(r.contentType.substr(at + 8));
    if (!charset.empty() && charset.front() == '"') charset = charset.substr(1, charset.find('"', 1) - 1);
    document = HTMLDocument::parse(page, charset);
    if (nav.historyIndex >= 0) {
        index = nav.historyIndex;
    } else {
        history.resize(std::size_t(index + 1));
        history.push_back(url);
        index = int(history.size()) - 1;
    }
    frames.clear();
    pendingFrames.clear();
    queueFrames(document, resolve(url, document.base.empty() ? url : document.base), 1);
    nextFrame();
}

void HeadlessWebEngine::frameArrived(const Navigation& nav, Response r) {
    if (nav.frame >= int(frames.size())) return nextFrame();
    Frame& f = frames[std::size_t(nav.frame)];
    f.url = r.effectiveURL.empty() ? nav.request.url : r.effectiveURL;
    f.page = std::move(r.body);
    f.document = HTMLDocument::parse(f.page);
    queueFrames(f.document, resolve(f.url, f.document.base.empty() ? f.url : f.document.base), f.depth + 1);
    nextFrame();
}

void HeadlessWebEngine::queueFrames(const HTMLDocument& doc, const std::string& base, int depth) {
    if (depth > kMaxFrameDepth) return;
    for (const auto& src : doc.frames) {
        if (frames.size() + pendingFrames.size() >= kMaxFrames) break;
        pendingFrames.emplace_back(resolve(base, src), depth);
    }
}

URLRequest HeadlessWebEngine::frameRequest(const std::string& target) const {
    URLRequest r = URLRequest::requestWithURL(target);
    r.mainDocumentURL = url;
    return r;
}

// Loads the next frame waiting, each through the client's decision; the load ends when none is left.
void HeadlessWebEngine::nextFrame() {
    unsigned gen = generation;
    while (!pendingFrames.empty()) {
        auto [target, depth] = pendingFrames.front();
        pendingFrames.erase(pendingFrames.begin());
        frames.push_back(Frame{{}, {}, {}, depth});
        int slot = int(frames.size()) - 1;
        if (target.empty()) continue;
        URLRequest r = frameRequest(target);
        bool allowed = !client || client->backendShouldStart(r, WebViewNavigationType::Other);
        if (gen != generation || !loading) return;
        if (!allowed) continue;
        Navigation nav;
        nav.request = std::move(r);
        nav.frame = slot;
        return fetch(std::move(nav));
    }
    finish();
}

void HeadlessWebEngine::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (loading) stopLoading();
    ++generation;
    page = html;
    url = baseURL.empty() ? "about:blank" : baseURL;
    document = HTMLDocument::parse(page);
    status = 200;
    history.resize(std::size_t(index + 1));
    history.push_back(url);
    index = int(history.size()) - 1;
    frames.clear();
    pendingFrames.clear();
    loading = true;
    unsigned gen = generation;
    dispatchMain([weak = std::weak_ptr<char>(token), this, gen] {
        if (weak.expired() || gen != generation) return;
        if (client) client->backendDidStart();
        if (gen != generation) return;
        queueFrames(document, resolve(url, document.base.empty() ? url : document.base), 1);
        nextFrame();
    });
}

void HeadlessWebEngine::stopLoading() {
    if (!loading) return;
    ++generation;
    if (inFlight) *inFlight = true;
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
    if (s == "document.title") return document.title;
    if (s == "document.URL" || s == "document.location.href" || s == "window.location.href" || s == "location.href")
        return url;
    if (s == "document.documentElement.outerHTML" || s == "document.body.innerHTML") return page;
    return {};
}

bool HeadlessWebEngine::followLink(const std::string& hrefOrText) {
    auto matches = [&](const HTMLDocument::Link& l) { return l.href == hrefOrText || l.text == hrefOrText; };
    // A link of the page, then one of a frame's (which loads in that frame unless it names the top).
    for (const auto& link : document.links) {
        if (!matches(link)) continue;
        std::string target = resolve(resolve(url, document.base.empty() ? url : document.base), link.href);
        if (target.empty()) return false;
        URLRequest r = URLRequest::requestWithURL(target);
        if (client && !client->backendShouldStart(r, WebViewNavigationType::LinkClicked)) return true;
        start(r, -1);
        return true;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        for (const auto& link : f.document.links) {
            if (!matches(link)) continue;
            std::string target = resolve(resolve(f.url, f.document.base.empty() ? f.url : f.document.base), link.href);
            if (target.empty()) return false;
            const bool top = link.target == "_top" || link.target == "_parent";
            URLRequest r = top ? URLRequest::requestWithURL(target) : frameRequest(target);
            if (client && !client->backendShouldStart(r, WebViewNavigationType::LinkClicked)) return true;
            if (top)
                start(r, -1);
            else
                startFrame(r, int(i));
            return true;
        }
    }
    return false;
}

bool HeadlessWebEngine::submitForm(const std::string& nameOrAction,
                                   const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& form : document.forms) {
        if (!nameOrAction.empty() && form.name != nameOrAction && form.id != nameOrAction && form.action != nameOrAction)
            continue;
        auto values = form.fields;
        for (const auto& [name, value] : fields) {
            auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
            if (it != values.end())
                it->second = value;
            else
                values.emplace_back(name, value);
        }
        const std::string base = resolve(url, document.base.empty() ? url : document.base);
        std::string action = resolve(base, form.action.empty() ? url : form.action);
        if (action.empty()) return false;
        URLRequest r;
        if (form.method == "post") {
            r.url = action;
            r.method = "POST";
            r.body = formURLEncoded(values);
            r.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        } else {
            r.url = action.substr(0, action.find_first_of("?#")) + "?" + formURLEncoded(values);
        }
        if (client && !client->backendShouldStart(r, WebViewNavigationType::FormSubmitted)) return true;
        start(r, -1);
        return true;
    }
    return false;
}

}  // namespace kit::detail
