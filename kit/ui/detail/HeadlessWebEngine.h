#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/WebView.h"

namespace kit::detail {

// The web view's engine without a display: fetches pages with libcurl (http and https only) on a
// worker thread, follows redirects itself so that the delegate decides on each, keeps the page's
// text, title and address and a back/forward list, and follows links of the page on request.
// A response that is no page (a video, an archive) ends the load with "frame load interrupted"
// after its headers, as a browser that would hand it elsewhere does.
class HeadlessWebEngine : public WebViewBackend {
public:
    HeadlessWebEngine();
    ~HeadlessWebEngine() override;

    void load(const URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    void stopLoading() override;
    void reload() override;
    bool canGoBack() const override { return index > 0; }
    bool canGoForward() const override { return index >= 0 && index + 1 < int(history.size()); }
    void goBack() override;
    void goForward() override;
    bool isLoading() const override { return loading; }
    std::string currentURL() const override { return url; }
    std::string title() const override { return pageTitle; }
    std::string evaluateJavaScript(const std::string& script) override;
    bool followLink(const std::string& hrefOrText) override;

    const std::string& pageText() const { return page; }
    long statusCode() const { return status; }

    struct Response {
        long curlCode = 0;
        long status = 0;
        std::string contentType, redirectURL, effectiveURL, body;
        bool interrupted = false;
    };
    // Resolves a link against a base address ("" when it cannot).
    static std::string resolve(const std::string& base, const std::string& link);

private:
    struct Fetch {
        std::atomic<bool> cancelled{false};
    };
    void start(const URLRequest& request, int historyIndex);
    void fetch(const URLRequest& request, int historyIndex);
    void received(unsigned gen, const URLRequest& request, int historyIndex, Response r);
    void fail(long code, const char* domain, std::string description);

    std::shared_ptr<char> token = std::make_shared<char>(0);
    std::shared_ptr<Fetch> inFlight;
    unsigned generation = 0;
    bool loading = false;
    int redirects = 0;
    std::vector<std::string> history;
    int index = -1;
    std::string url, page, pageTitle;
    long status = 0;
};

}  // namespace kit::detail
