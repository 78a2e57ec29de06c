#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Error.h"
#include "kit/ui/URLAuthentication.h"
#include "kit/ui/URLRequest.h"
#include "kit/ui/URLResponse.h"
#include "kit/ui/View.h"

namespace kit {

class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate : public virtual Object {
public:
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const URLRequest&, WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}
    // The answer for a frame's page (after its redirects), before it is shown: `mainFrame` is
    // false for a frame inside the page.
    virtual void webViewDidReceiveResponse(WebView&, const URLResponse&, bool /*mainFrame*/) {}
    // A server asks for a login. Answer the challenge now or later (after a dialog); the
    // default refuses it, and the page shows what the server sent with its refusal.
    virtual void webViewDidReceiveAuthenticationChallenge(WebView&, std::shared_ptr<AuthenticationChallenge> challenge) {
        challenge->cancel();
    }
};

// The engine behind a web view: the headless one (libcurl) unless the presenter installs
// another (WebKitGTK). It reports to its client on the main thread.
class WebViewBackend {
public:
    struct Client {
        virtual ~Client() = default;
        // May the engine go to this request (a link, a redirect, back or forward)?
        virtual bool backendShouldStart(const URLRequest& request, WebViewNavigationType type) = 0;
        virtual void backendDidStart() = 0;
        virtual void backendDidFinish() = 0;
        virtual void backendDidFail(const Error& error) = 0;
        virtual void backendDidReceiveResponse(const URLResponse& response, bool mainFrame) = 0;
        virtual void backendDidReceiveAuthenticationChallenge(std::shared_ptr<AuthenticationChallenge> challenge) = 0;
    };
    virtual ~WebViewBackend() = default;
    void setClient(Client* c) { client = c; }

    // Loads a request the delegate already allowed.
    virtual void load(const URLRequest& request) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool isLoading() const = 0;
    virtual std::string currentURL() const = 0;
    virtual std::string title() const = 0;
    virtual std::string evaluateJavaScript(const std::string& script) = 0;
    // A person follows a link of the page or of one of its frames (by its address or its text);
    // false when there is none.
    virtual bool followLink(const std::string& hrefOrText) = 0;
    // A person fills in a form of the page (by its name, id or action) and sends it; false when
    // there is none.
    virtual bool submitForm(const std::string& nameOrAction,
                            const std::vector<std::pair<std::string, std::string>>& fields) = 0;

protected:
    Client* client = nullptr;
};

using WebViewBackendFactory = std::function<std::unique_ptr<WebViewBackend>(WebView&)>;

// The web view: every navigation (a load, a link, a redirect, back, forward, reload) first asks
// the delegate; then the start, finish and fail calls follow the engine's progress.
class WebView : public View, private WebViewBackend::Client {
public:
    explicit WebView(const Rect& frame = {});
    ~WebView() override;

    // The presenter puts its engine here; null restores the headless engine.
    static void setBackendFactory(WebViewBackendFactory factory);

    WebViewDelegate* delegate() const { return webDelegate.get(); }
    void setDelegate(WebViewDelegate* d) { webDelegate = WeakRef<WebViewDelegate>(d); }

    void loadRequest(const URLRequest& request);
    void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // The request of the page shown (or being loaded).
    const URLRequest& request() const { return current; }
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    bool scalesPageToFit() const { return scales; }
    void setScalesPageToFit(bool s) { scales = s; }

    // What the page shows: its address and title.
    std::string currentURL() const;
    std::string pageTitle() const;
    WebViewBackend& backend() { return *engine; }
    // A person's tap on a link of the page, or a form filled in and sent.
    bool followLink(const std::string& hrefOrText);
    bool submitForm(const std::string& nameOrAction, const std::vector<std::pair<std::string, std::string>>& fields);

    // Whether a response of this media type is shown as a page; any other ends its load with
    // "frame load interrupted" (a video, an archive: the app hands those elsewhere).
    static bool showsAsPage(const std::string& mimeType);

private:
    bool backendShouldStart(const URLRequest& request, WebViewNavigationType type) override;
    void backendDidStart() override;
    void backendDidFinish() override;
    void backendDidFail(const Error& error) override;
    void backendDidReceiveResponse(const URLResponse& response, bool mainFrame) override;
    void backendDidReceiveAuthenticationChallenge(std::shared_ptr<AuthenticationChallenge> challenge) override;

    std::unique_ptr<WebViewBackend> engine;
    WeakRef<WebViewDelegate> webDelegate;
    URLRequest current;
    bool scales = false;
};

}  // namespace kit
