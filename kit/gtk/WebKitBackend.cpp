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

URLResponse responseOf(WebKitURIResponse* r) {
    URLResponse out;
    out.url = text(webkit_uri_response_get_uri(r));
    out.statusCode = long(webkit_uri_response_get_status_code(r));
    out.mimeType = mimeTypeOfContentType(text(webkit_uri_response_get_mime_type(r)));
    if (SoupMessageHeaders* h = webkit_uri_response_get_http_headers(r)) {
        SoupMessageHeadersIter it;
        soup_message_headers_iter_init(&it, h);
        const char *name = nullptr, *value = nullptr;
        while (soup_message_headers_iter_next(&it, &name, &value)) out.headers.emplace_back(text(name), text(value));
    }
    return out;
}

std::string methodOf(WebKitAuthenticationScheme scheme) {
    switch (scheme) {
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: return "Basic";
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: return "Digest";
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return "NTLM";
        case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return "Negotiate";
        default: return {};
    }
}

}  // namespace

namespace {
// While WebKit waits for a decision, nothing may wait for the page in turn (its script).
struct Deciding {
    explicit Deciding(WebKitBackend& b) : b(b) { ++b.deciding; }
    ~Deciding() { --b.deciding; }
    WebKitBackend& b;
};
}  // namespace

struct WebKitBackend::Signals {
    static gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           WebKitBackend* self) {
        Deciding deciding(*self);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* decided = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            URLResponse response = responseOf(webkit_response_policy_decision_get_response(decided));
            const bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(decided);
            const bool success = response.statusCode >= 200 && response.statusCode < 300;
            g_object_ref(decision);
            if (self->client) self->client->backendDidReceiveResponse(response, mainFrame);
            // What is no page (a video, an archive) is not shown: the app hands it elsewhere.
            if ((success && !WebView::showsAsPage(response.mimeType)) ||
                !webkit_response_policy_decision_is_mime_type_supported(decided))
                webkit_policy_decision_ignore(decision);
            else
                webkit_policy_decision_use(decision);
            g_object_unref(decision);
            return TRUE;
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

    static void changed(WebKitWebView* view, WebKitLoadEvent event, WebKitBackend* self) {
        if (event == WEBKIT_LOAD_STARTED) {
            self->loading = true;
            self->provisional = true;
            self->failed = false;
            if (self->client) self->client->backendDidStart();
        } else if (event == WEBKIT_LOAD_COMMITTED) {
            self->provisional = false;
            self->shownURL = text(webkit_web_view_get_uri(view));
        } else if (event == WEBKIT_LOAD_FINISHED) {
            self->loading = false;
            self->provisional = false;
            self->shownURL = text(webkit_web_view_get_uri(view));
            if (!self->failed && self->client) self->client->backendDidFinish();
        }
    }

    // A server wants a login: the client answers, now or after a dialog. Proxies, certificates
    // and schemes other than HTTP logins are refused.
    static gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, WebKitBackend* self) {
        std::string method = methodOf(webkit_authentication_request_get_scheme(request));
        if (method.empty() || webkit_authentication_request_is_for_proxy(request) || !self->client) {
            webkit_authentication_request_cancel(request);
            return TRUE;
        }
        URLProtectionSpace space;
        if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
            space.protocol = text(webkit_security_origin_get_protocol(origin));
            webkit_security_origin_unref(origin);
        }
        space.host = text(webkit_authentication_request_get_host(request));
        std::transform(space.host.begin(), space.host.end(), space.host.begin(), [](unsigned char c) { return std::tolower(c); });
        space.port = int(webkit_authentication_request_get_port(request));
        space.realm = text(webkit_authentication_request_get_realm(request));
        space.authenticationMethod = method;
        // WebKit may give the request up itself (the page went away); the answer then goes nowhere.
        struct Pending {
            WebKitAuthenticationRequest* request;
            bool gone = false;
        };
        auto pending = std::make_shared<Pending>(Pending{WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))});
        auto* hold = new std::shared_ptr<Pending>(pending);
        g_signal_connect_data(request, "cancelled", G_CALLBACK(+[](WebKitAuthenticationRequest*, gpointer p) {
                                  (*static_cast<std::shared_ptr<Pending>*>(p))->gone = true;
                              }),
                              hold, +[](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<Pending>*>(p); },
                              GConnectFlags(0));
        auto answer = [pending](std::optional<URLCredential> credential) {
            if (!pending->gone) {
                if (credential) {
                    WebKitCredential* c = webkit_credential_new(
                        credential->user.c_str(), credential->password.c_str(),
                        credential->persistence == URLCredentialPersistence::ForSession
                            ? WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION
                            : WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
                    webkit_authentication_request_authenticate(pending->request, c);
                    webkit_credential_free(c);
                } else {
                    // Without a login: the page is what the server sends with its refusal.
                    webkit_authentication_request_authenticate(pending->request, nullptr);
                }
            }
            pending->gone = true;
            g_object_unref(pending->request);
        };
        int failures = webkit_authentication_request_is_retry(request) ? 1 : 0;
        self->client->backendDidReceiveAuthenticationChallenge(
            std::make_shared<AuthenticationChallenge>(space, failures, std::move(answer)));
        return TRUE;
    }

    static gboolean failedLoad(WebKitWebView*, WebKitLoadEvent, const char*, GError* error, WebKitBackend* self) {
        self->failed = true;
        if (self->client) self->client->backendDidFail(errorOf(error));
        return TRUE;  // no error page: the app tells the person itself
    }
};

WebKitBackend::WebKitBackend(WebView& view) : owner(&view) {
    // A network session of its own, in memory: its cookies, caches and the logins it was given
    // last as long as this web view (a new browser screen asks for a login again).
    session = webkit_network_session_new_ephemeral();
    webkit_network_session_set_itp_enabled(session, FALSE);
    web = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    g_object_ref_sink(web);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(web));
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, TRUE);
    g_signal_connect(web, "decide-policy", G_CALLBACK(Signals::decide), this);
    g_signal_connect(web, "authenticate", G_CALLBACK(Signals::authenticate), this);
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
    g_object_unref(session);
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
std::string WebKitBackend::currentURL() const {
    // While a new page is asked for, the page shown is still the last one.
    return provisional ? shownURL : text(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(web)));
}
std::string WebKitBackend::title() const {
    std::string t = text(webkit_web_view_get_title(WEBKIT_WEB_VIEW(web)));
    // WebKit may tell the title only after the load has finished: the page knows it already.
    if (t.empty() && !loading && deciding == 0) t = const_cast<WebKitBackend*>(this)->evaluateJavaScript("document.title");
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

namespace {
// A text as a JavaScript string literal.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    return out + "\"";
}
}  // namespace

bool WebKitBackend::followLink(const std::string& hrefOrText) {
    std::string want = quoted(hrefOrText);
    std::string script = "(function(w){for (const a of document.links) {"
                         "if (a.getAttribute('href') === w || a.href === w || a.textContent.trim() === w) {"
                         "a.click(); return 'yes';}} return 'no';})(" +
                         want + ")";
    return evaluateJavaScript(script) == "yes";
}

bool WebKitBackend::submitForm(const std::string& nameOrAction,
                               const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string values = "{";
    for (const auto& [name, value] : fields) {
        if (values.size() > 1) values += ",";
        values += quoted(name) + ":" + quoted(value);
    }
    values += "}";
    std::string script =
        "(function(w, v){for (const f of document.forms) {"
        "if (w !== '' && f.getAttribute('name') !== w && f.id !== w && f.getAttribute('action') !== w) continue;"
        "for (const [k, x] of Object.entries(v)) { let e = f.elements.namedItem(k);"
        " if (!e) { e = document.createElement('input'); e.type = 'hidden'; e.name = k; f.appendChild(e); }"
        " e.value = x; }"
        "f.submit(); return 'yes';} return 'no';})(" +
        quoted(nameOrAction) + "," + values + ")";
    return evaluateJavaScript(script) == "yes";
}

}  // namespace kit::gtk
