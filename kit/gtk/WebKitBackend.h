#pragma once
#include <gtk/gtk.h>

typedef struct _WebKitNetworkSession WebKitNetworkSession;

#include <memory>
#include <string>

#include "kit/ui/WebView.h"

namespace kit::gtk {

class Canvas;

// The engine of web views while the presenter runs: a WebKitGTK view, shown where the model's
// web view is. Every navigation WebKit wants to make (links, forms, redirects, back, forward,
// reload, new windows) is put to the web view's delegate first; a load the web view already
// asked about is not asked again. Responses WebKit cannot show end the load with "frame load
// interrupted", as the model's own engine does.
class WebKitBackend : public WebViewBackend {
public:
    explicit WebKitBackend(WebView& view);
    ~WebKitBackend() override;

    // Makes the presenter's engine the one new web views get (until `uninstall`).
    static void install();
    static void uninstall();
    // Puts the widgets of the web views shown in the canvas's window into the canvas, and (while
    // the canvas allocates its children) where their views are.
    static void adopt(Canvas& canvas);
    static void allocate(Canvas& canvas);
    // The widget that shows this view, when it is a web view of this engine in the canvas.
    static GtkWidget* widgetFor(View& view, GtkWidget* canvas);

    GtkWidget* widget() const { return web; }

    void load(const URLRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    void stopLoading() override;
    void reload() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void goBack() override;
    void goForward() override;
    bool isLoading() const override;
    std::string currentURL() const override;
    std::string title() const override;
    std::string evaluateJavaScript(const std::string& script) override;
    bool followLink(const std::string& hrefOrText) override;
    bool submitForm(const std::string& nameOrAction,
                    const std::vector<std::pair<std::string, std::string>>& fields) override;

    struct Signals;
    int deciding = 0;  // inside a policy decision

private:
    GtkWidget* web = nullptr;
    WebKitNetworkSession* session = nullptr;
    WeakRef<WebView> owner;
    std::string allowed;  // a load the delegate was asked about already
    bool loading = false, failed = false;
    bool provisional = false;  // a new page is asked for and not shown yet
    std::string shownURL;
};

}  // namespace kit::gtk
