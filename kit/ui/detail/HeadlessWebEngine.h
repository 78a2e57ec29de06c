#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/WebView.h"
#include "kit/ui/detail/HTMLDocument.h"

namespace kit::detail {

// The web view's engine without a display: fetches pages with libcurl (http and https only) on
// worker threads and reads them with libxml2's HTML parser. Everything a browser would go to
// passes the client's decision first: the load itself, each redirect (followed here one by one),
// each frame of the page, links (of the page or of a frame) and forms a person uses, back,
// forward and reload. It reports the response of every page and frame with its header fields,
// asks the client for a login when a server wants one (Basic or Digest, sent only to that
// server, never along a redirect), keeps the page's title and address and a back/forward list.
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
    std::string title() const override { return document.title; }
    std::string evaluateJavaScript(const std::string& script) override;
    bool followLink(const std::string& hrefOrText) override;
    bool submitForm(const std::string& nameOrAction,
                    const std::vector<std::pair<std::string, std::string>>& fields) override;

    const std::string& pageText() const { return page; }
    long statusCode() const { return status; }
    // The addresses of the frames the page shows (after their redirects); "" for a frame that
    // was refused or failed.
    std::vector<std::string> frameURLs() const;

    // At most this many frames are loaded for one page, nested ones included, and frames are
    // followed this many levels deep.
    static constexpr std::size_t kMaxFrames = 16;
    static constexpr int kMaxFrameDepth = 3;

    struct Response {
        long curlCode = 0;
        long status = 0;
        std::string contentType, redirectURL, effectiveURL, body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool interrupted = false;
    };
    // Resolves a link against a base address ("" when it cannot).
    static std::string resolve(const std::string& base, const std::string& link);

private:
    struct Frame {
        std::string url, page;
        HTMLDocument document;
        int depth = 1;
    };
    // One navigation of the page (frame < 0) or of one of its frames, with its redirects and logins.
    struct Navigation {
        URLRequest request;
        int historyIndex = -1;
        int frame = -1;
        int redirects = 0;
        std::optional<URLCredential> credential;
        URLProtectionSpace credentialSpace;
        std::map<URLProtectionSpace, int> refused;  // logins the server refused, per space
    };
    void start(const URLRequest& request, int historyIndex);
    void startFrame(const URLRequest& request, int frame);
    void begin(Navigation nav);
    void fetch(Navigation nav);
    void received(unsigned gen, Navigation nav, Response r);
    bool challenge(unsigned gen, Navigation& nav, const Response& r);
    void deliver(unsigned gen, Navigation nav, Response r);
    void pageArrived(const Navigation& nav, Response r);
    void frameArrived(const Navigation& nav, Response r);
    void queueFrames(const HTMLDocument& doc, const std::string& base, int depth);
    void nextFrame();
    void finish();
    void fail(long code, const char* domain, std::string description);
    URLRequest frameRequest(const std::string& target) const;

    std::shared_ptr<char> token = std::make_shared<char>(0);
    std::shared_ptr<std::atomic<bool>> inFlight;
    unsigned generation = 0;
    bool loading = false;
    std::vector<std::string> history;
    int index = -1;
    std::string url, page;
    HTMLDocument document;
    long status = 0;
    std::vector<Frame> frames;
    std::vector<std::pair<std::string, int>> pendingFrames;  // address, depth
};

}  // namespace kit::detail
