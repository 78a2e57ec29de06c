#include "kit/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "kit/ui/detail/HeadlessWebEngine.h"

namespace kit {

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view name) const {
    auto same = [&](const std::string& n) {
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (auto& [n, v] : headers)
        if (same(n)) return v;
    return std::nullopt;
}

void URLRequest::setValueForHTTPHeaderField(std::string value, std::string_view name) {
    for (auto& [n, v] : headers)
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            v = std::move(value);
            return;
        }
    headers.emplace_back(std::string(name), std::move(value));
}

namespace {
WebViewBackendFactory& factory() {
    static WebViewBackendFactory f;
    return f;
}
}  // namespace

void WebView::setBackendFactory(WebViewBackendFactory f) { factory() = std::move(f); }

WebView::WebView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    if (factory()) engine = factory()(*this);
    if (!engine) engine = std::make_unique<detail::HeadlessWebEngine>();
    engine->setClient(this);
}

WebView::~WebView() {
    engine->setClient(nullptr);
    engine->stopLoading();
}

void WebView::loadRequest(const URLRequest& request) {
    if (!backendShouldStart(request, WebViewNavigationType::Other)) return;
    current = request;
    engine->load(request);
}

void WebView::loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL) {
    current = URLRequest::requestWithURL(baseURL.empty() ? "about:blank" : baseURL);
    engine->loadHTMLString(html, baseURL);
}

void WebView::stopLoading() { engine->stopLoading(); }
void WebView::reload() { engine->reload(); }
void WebView::goBack() { engine->goBack(); }
void WebView::goForward() { engine->goForward(); }
bool WebView::canGoBack() const { return engine->canGoBack(); }
bool WebView::canGoForward() const { return engine->canGoForward(); }
bool WebView::isLoading() const { return engine->isLoading(); }
std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return engine->evaluateJavaScript(script);
}
std::string WebView::currentURL() const { return engine->currentURL(); }
std::string WebView::pageTitle() const { return engine->title(); }
bool WebView::followLink(const std::string& hrefOrText) { return engine->followLink(hrefOrText); }
bool WebView::submitForm(const std::string& nameOrAction, const std::vector<std::pair<std::string, std::string>>& fields) {
    return engine->submitForm(nameOrAction, fields);
}

bool WebView::showsAsPage(const std::string& mimeType) {
    const std::string t = mimeTypeOfContentType(mimeType);
    return t.empty() || t.rfind("text/", 0) == 0 || t.rfind("image/", 0) == 0 || t == "application/xhtml+xml" ||
           t == "application/xml" || t == "application/json" || t == "application/javascript";
}

bool WebView::backendShouldStart(const URLRequest& request, WebViewNavigationType type) {
    auto keep = sharedView();
    if (auto* d = webDelegate.get()) {
        if (!d->webViewShouldStartLoadWithRequestNavigationType(*this, request, type)) return false;
    }
    // A frame's navigation leaves the page's own request as it is.
    if (request.mainDocumentURL.empty() || request.mainDocumentURL == request.url) current = request;
    return true;
}

void WebView::backendDidStart() {
    auto keep = sharedView();
    setNeedsDisplay();
    if (auto* d = webDelegate.get()) d->webViewDidStartLoad(*this);
}

void WebView::backendDidFinish() {
    auto keep = sharedView();
    setNeedsDisplay();
    if (auto* d = webDelegate.get()) d->webViewDidFinishLoad(*this);
}

void WebView::backendDidFail(const Error& error) {
    auto keep = sharedView();
    setNeedsDisplay();
    if (auto* d = webDelegate.get()) d->webViewDidFailLoadWithError(*this, error);
}

}  // namespace kit

namespace kit {

void WebView::backendDidReceiveResponse(const URLResponse& response, bool mainFrame) {
    auto keep = sharedView();
    if (auto* d = webDelegate.get()) d->webViewDidReceiveResponse(*this, response, mainFrame);
}

void WebView::backendDidReceiveAuthenticationChallenge(std::shared_ptr<AuthenticationChallenge> challenge) {
    auto keep = sharedView();
    if (auto* d = webDelegate.get())
        d->webViewDidReceiveAuthenticationChallenge(*this, std::move(challenge));
    else
        challenge->cancel();
}

}  // namespace kit
