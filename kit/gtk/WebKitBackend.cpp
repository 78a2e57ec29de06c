#include "kit/gtk/WebKitBackend.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <set>

#include "kit/foundation/RunLoop.h"
#include "kit/gtk/Canvas.h"
#include "kit/ui/Window.h"

namespace kit::gtk {

namespace {

std::set<WebKitBackend*>& live() {
    static std::set<WebKitBackend*> all;
    return all;
}

WebViewNavigationType typeOf(WebKitNavigationType t) {
    switch (t) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return WebViewNavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return WebViewNavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return WebViewNavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return WebViewNavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return WebViewNavigationType::FormResubmitted;
        default: return WebViewNavigationType::Other;
    }
}

Error errorOf(const GError* e) {
    Error out{URLErrorDomain, URLErrorUnknown, e ? e->message : "load failed"};
    if (!e) return out;
    if (g_error_matches(e, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        out.code = URLErrorCancelled;
    else if (g_error_matches(e, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        out = Error{WebKitErrorDomain, WebKitErrorFrameLoadInterrupted, "Frame load interrupted"};
    else if (g_error_matches(e, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL))
        out.code = URLErrorUnsupportedURL;
    else if (e->domain == WEBKIT_NETWORK_ERROR)
        out.code = URLErrorCannotConnectToHost;
    return out;
}

std::string text(const char* s) { return s ? s : ""; }

}  // namespace

struct WebKitBackend::Signals {
    static gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           WebKitBackend* self) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
                !webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        URLRequest r = URLRequest::requestWithURL(text(webkit_uri_request_get_uri(request)));
        r.method = text(webkit_uri_request_get_http_method(request));
        if (r.method.empty()) r.method = "GET";
        bool ask = !(r.url == self->allowed && !self->allowed.empty());
        self->allowed.clear();
        bool go = !ask || !self->client ||
                  self->client->backendShouldStart(r, typeOf(webkit_navigation_action_get_navigation_type(action)));
        if (!go) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // The phone's web view has no other windows: the page opens here.
            webkit_policy_decision_ignore(decision);
            self->allowed = r.url;
            webkit_web_view_load_request(WEBKIT_WEB_VIEW(self->web), request);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    static void changed(WebKitWebView*, WebKitLoadEvent event, WebKitBackend* self) {
        if (event == WEBKIT_LOAD_STARTED) {
            self->loading = true;
            self->failed = false;
            if (self->client) self->client->backendDidStart();
        } else if (event == WEBKIT_LOAD_FINISHED) {
            self->loading = false;
            if (!self->failed && self->client) self->client->backendDidFinish();
        }
    }

    static gboolean failedLoad(WebKitWebView*, WebKitLoadEvent, const char*, GError* error, WebKitBackend* self) {
        self->failed = true;
        if (self->client) self->client->backendDidFail(errorOf(error));
        return TRUE;  // no error page: the app tells the person itself
    }
};

WebKitBackend::WebKitBackend(WebView& view) : owner(&view) {
    web = webkit_web_view_new();
    g_object_ref_sink(web);
    g_signal_connect(web, "decide-policy", G_CALLBACK(Signals::decide), this);
    g_signal_connect(web, "load-changed", G_CALLBACK(Signals::changed), this);
    g_signal_connect(web, "load-failed", G_CALLBACK(Signals::failedLoad), this);
    live().insert(this);
}

WebKitBackend::~WebKitBackend() {
    live().erase(this);
    g_signal_handlers_disconnect_matched(web, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(web));
    if (gtk_widget_get_parent(web)) gtk_widget_unparent(web);
    g_object_unref(web);
}

void WebKitBackend::install() {
    WebView::setBackendFactory([](WebView& view) -> std::unique_ptr<WebViewBackend> {
        return std::make_unique<WebKitBackend>(view);
    });
}

void WebKitBackend::uninstall() { WebView::setBackendFactory({}); }

namespace {
bool shownIn(WebView* view, Window* window) {
    return view && window && view->window() == window && view->isVisibleOnScreen();
}
}  // namespace

void WebKitBackend::adopt(Canvas& canvas) {
    for (WebKitBackend* b : live()) {
        if (!shownIn(b->owner.get(), canvas.window())) continue;
        GtkWidget* parent = gtk_widget_get_parent(b->web);
        if (parent == canvas.widget()) continue;
        if (parent) gtk_widget_unparent(b->web);
        gtk_widget_set_parent(b->web, canvas.widget());
    }
    gtk_widget_queue_allocate(canvas.widget());
}

void WebKitBackend::allocate(Canvas& canvas) {
    Window* window = canvas.window();
    for (WebKitBackend* b : live()) {
        if (gtk_widget_get_parent(b->web) != canvas.widget()) continue;
        WebView* view = b->owner.get();
        bool shown = shownIn(view, window);
        gtk_widget_set_child_visible(b->web, shown);
        if (!shown) continue;
        Rect r = view->convertRectToView(view->bounds(), nullptr);
        Point o = window->bounds().origin;
        GtkAllocation a{int(r.x() - o.x), int(r.y() - o.y), std::max(1, int(r.width())), std::max(1, int(r.height()))};
        gtk_widget_size_allocate(b->web, &a, -1);
        // Clicks reach the page only where nothing of the model (an alert, a sheet) covers it.
        View* hit = window->hitTest(r.center());
        gtk_widget_set_can_target(b->web, hit && hit->isDescendantOfView(view));
    }
}

GtkWidget* WebKitBackend::widgetFor(View& view, GtkWidget* canvas) {
    auto* wv = dynamic_cast<WebView*>(&view);
    if (!wv) return nullptr;
    auto* b = dynamic_cast<WebKitBackend*>(&wv->backend());
    return b && gtk_widget_get_parent(b->web) == canvas ? b->web : nullptr;
}

void WebKitBackend::load(const URLRequest& request) {
    allowed = request.url;
    WebKitURIRequest* r = webkit_uri_request_new(request.url.c_str());
    // WebKit loads a request as a GET: it takes no other method or body from its caller.
    if (SoupMessageHeaders* h = webkit_uri_request_get_http_headers(r))
        for (auto& [name, value] : request.headers) soup_message_headers_replace(h, name.c_str(), value.c_str());
    webkit_web_view_load_request(WEBKIT_WEB_VIEW(web), r);
    g_object_unref(r);
}

void WebKitBackend::loadHTMLString(const std::string& html, const std::string& baseURL) {
    allowed = baseURL.empty() ? "about:blank" : baseURL;
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void WebKitBackend::stopLoading() { webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(web)); }
void WebKitBackend::reload() { webkit_web_view_reload(WEBKIT_WEB_VIEW(web)); }
bool WebKitBackend::canGoBack() const { return webkit_web_view_can_go_back(WEBKIT_WEB_VIEW(web)); }
bool WebKitBackend::canGoForward() const { return webkit_web_view_can_go_forward(WEBKIT_WEB_VIEW(web)); }
void WebKitBackend::goBack() { webkit_web_view_go_back(WEBKIT_WEB_VIEW(web)); }
void WebKitBackend::goForward() { webkit_web_view_go_forward(WEBKIT_WEB_VIEW(web)); }
bool WebKitBackend::isLoading() const { return loading; }
std::string WebKitBackend::currentURL() const { return text(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(web))); }
std::string WebKitBackend::title() const {
    std::string t = text(webkit_web_view_get_title(WEBKIT_WEB_VIEW(web)));
    // WebKit may tell the title only after the load has finished: the page knows it already.
    if (t.empty() && !loading) t = const_cast<WebKitBackend*>(this)->evaluateJavaScript("document.title");
    return t;
}

std::string WebKitBackend::evaluateJavaScript(const std::string& script) {
    // The phone's call answers at once: the main loop runs until the page has answered.
    struct Result {
        bool done = false;
        std::string value;
    };
    auto result = std::make_shared<Result>();
    auto* hold = new std::shared_ptr<Result>(result);
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(web), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<std::shared_ptr<Result>*>(data);
            JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            if (v && !jsc_value_is_undefined(v) && !jsc_value_is_null(v)) {
                char* s = jsc_value_to_string(v);
                (*r)->value = text(s);
                g_free(s);
            }
            if (v) g_object_unref(v);
            (*r)->done = true;
            delete r;
        },
        hold);
    RunLoop::main().runUntil([&] { return result->done; }, 5);
    return result->value;
}

bool WebKitBackend::followLink(const std::string& hrefOrText) {
    GString* quoted = g_string_new("\"");
    for (char c : hrefOrText) {
        if (c == '"' || c == '\\') g_string_append_c(quoted, '\\');
        if (c == '\n') {
            g_string_append(quoted, "\\n");
            continue;
        }
        g_string_append_c(quoted, c);
    }
    g_string_append_c(quoted, '"');
    std::string want = quoted->str;
    g_string_free(quoted, TRUE);
    std::string script = "(function(w){for (const a of document.links) {"
                         "if (a.getAttribute('href') === w || a.href === w || a.textContent.trim() === w) {"
                         "a.click(); return 'yes';}} return 'no';})(" +
                         want + ")";
    return evaluateJavaScript(script) == "yes";
}

}  // namespace kit::gtk
