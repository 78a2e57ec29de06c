#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "kit/ui/WebView.h"
#include "kit/ui/detail/HeadlessWebEngine.h"
#include "tests/support/HttpFolderServer.h"
#include "tests/support/UIEnvironment.h"
#include "tests/support/WebSite.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The headless web engine against python3's HTTP server on loopback (a real server: it sends
// the content types of the files and redirects a folder name without "/" to the folder).
namespace {

// A screen with a web view below its bar, delegate of it.
class WebScreen : public kit::ViewController, public kit::WebViewDelegate {
public:
    void viewDidLoad() override {
        web = std::make_shared<kit::WebView>(kit::Rect(0, 44, 768, 900));
        web->setDelegate(this);
        view()->addSubview(web);
    }
    std::shared_ptr<kit::WebView> web;
};

class Browser : public WebScreen {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(kit::WebView&, const kit::URLRequest& r,
                                                         kit::WebViewNavigationType type) override {
        calls.push_back("decide " + path(r.url) + " " + std::to_string(int(type)));
        return path(r.url).find(".mp4") == std::string::npos;
    }
    void webViewDidStartLoad(kit::WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(kit::WebView& w) override {
        calls.push_back("finish " + w.stringByEvaluatingJavaScriptFromString("document.title"));
        ++finished;
    }
    void webViewDidFailLoadWithError(kit::WebView&, const kit::Error& e) override {
        calls.push_back("fail " + e.domain + " " + std::to_string(e.code));
        ++failed;
    }
    static std::string path(const std::string& url) {
        auto p = url.find('/', url.find("//") + 2);
        return p == std::string::npos ? "/" : url.substr(p);
    }
    std::vector<std::string> calls;
    int finished = 0, failed = 0;
};

struct Site {
    qvtest::UIEnvironment env{"tablet", false};
    qvtest::TempDir root;
    std::unique_ptr<qvtest::HttpFolderServer> server;
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
    Site() {
        qvtest::writeFile(root / "index.html",
                          "<html><head><title>Home &amp; Away</title></head><body>"
                          "<a href=\"next.html\">Next page</a> <a href='/sub'>Folder</a> "
                          "<a href=\"movie.mkv\">Movie</a> <a href=\"clip.mp4\">Clip</a></body></html>");
        qvtest::writeFile(root / "next.html", "<title>Next</title><a href=\"index.html\">Back home</a>");
        std::filesystem::create_directory(root / "sub");
        qvtest::writeFile(root / "sub/index.html", "<title>Inside</title>");
        qvtest::writeFile(root / "movie.mkv", std::string(200000, 'x'));
        server = std::make_unique<qvtest::HttpFolderServer>(root.path());
        env.show(browser);
    }
    kit::WebView& web() { return *browser->web; }
    bool waitLoads(int count) {
        return env.driver().runUntil([&] { return browser->finished + browser->failed >= count; }, 20);
    }
};

int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

}  // namespace

TEST(WebView, LoadsFollowsLinksAndGoesBackAndForward) {
    Site site;
    ASSERT_GT(site.server->port(), 0) << site.server->banner();
    site.web().loadRequest(kit::URLRequest::requestWithURL(site.server->url("index.html")));
    ASSERT_TRUE(site.waitLoads(1));
    EXPECT_EQ(site.web().pageTitle(), "Home & Away");
    EXPECT_EQ(site.web().stringByEvaluatingJavaScriptFromString("document.URL"), site.server->url("index.html"));
    EXPECT_FALSE(site.web().canGoBack());

    ASSERT_TRUE(site.web().followLink("Next page"));
    ASSERT_TRUE(site.waitLoads(2));
    EXPECT_EQ(site.web().pageTitle(), "Next");
    EXPECT_TRUE(site.web().canGoBack());

    site.web().goBack();
    ASSERT_TRUE(site.waitLoads(3));
    EXPECT_EQ(site.web().pageTitle(), "Home & Away");
    EXPECT_TRUE(site.web().canGoForward());
    site.web().goForward();
    ASSERT_TRUE(site.waitLoads(4));
    EXPECT_EQ(site.web().pageTitle(), "Next");
    EXPECT_THAT(site.browser->calls,
                ElementsAre("decide /index.html 5", "start", "finish Home & Away", "decide /next.html 0", "start",
                            "finish Next", "decide /index.html 2", "start", "finish Home & Away", "decide /next.html 2",
                            "start", "finish Next"));
    EXPECT_THAT(site.env.driver().dumpScreen(), HasSubstr("WebView \"" + site.server->url("next.html") + "\" title \"Next\""));
}

TEST(WebView, RedirectsAskTheDelegateAndRefusedLoadsDoNotStart) {
    Site site;
    site.web().loadRequest(kit::URLRequest::requestWithURL(site.server->url("index.html")));
    ASSERT_TRUE(site.waitLoads(1));
    site.browser->calls.clear();
    ASSERT_TRUE(site.web().followLink("/sub"));
    ASSERT_TRUE(site.waitLoads(2));
    // The server answers /sub with a redirect to /sub/: the delegate decides on both.
    EXPECT_THAT(site.browser->calls, ElementsAre("decide /sub 0", "start", "decide /sub/ 5", "finish Inside"));
    site.browser->calls.clear();
    EXPECT_FALSE(site.web().followLink("Back"));  // no such link text
    EXPECT_TRUE(site.browser->calls.empty());
    site.web().goBack();
    ASSERT_TRUE(site.waitLoads(3));
    site.browser->calls.clear();
    EXPECT_TRUE(site.web().followLink("clip.mp4"));  // refused by the delegate: nothing loads
    site.env.driver().settle();
    EXPECT_THAT(site.browser->calls, ElementsAre("decide /clip.mp4 0"));
    EXPECT_FALSE(site.web().isLoading());
}

TEST(WebView, AResponseThatIsNoPageAndAnUnreachableServerFail) {
    Site site;
    site.web().loadRequest(kit::URLRequest::requestWithURL(site.server->url("movie.mkv")));
    ASSERT_TRUE(site.waitLoads(1));
    EXPECT_THAT(site.browser->calls, ElementsAre("decide /movie.mkv 5", "start", "fail WebKitErrorDomain 102"));
    site.browser->calls.clear();
    site.web().loadRequest(kit::URLRequest::requestWithURL("http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    ASSERT_TRUE(site.waitLoads(2));
    EXPECT_THAT(site.browser->calls.back(), "fail NSURLErrorDomain -1004");
    // Only http and https are fetched.
    site.browser->calls.clear();
    site.web().loadRequest(kit::URLRequest::requestWithURL("file:///etc/passwd"));
    ASSERT_TRUE(site.waitLoads(3));
    EXPECT_THAT(site.browser->calls.back(), "fail NSURLErrorDomain -1002");
    EXPECT_EQ(site.web().stringByEvaluatingJavaScriptFromString("document.title"), "");
}

TEST(WebView, HTMLStringsAndRelativeLinks) {
    qvtest::UIEnvironment env;
    auto b = std::make_shared<Browser>();
    env.show(b);
    b->web->loadHTMLStringBaseURL("<title>Local</title><a href=\"../up/page.html?x=1#top\">up</a>",
                                  "http://127.0.0.1:9/dir/index.html");
    env.driver().settle();
    EXPECT_EQ(b->web->pageTitle(), "Local");
    EXPECT_EQ(b->finished, 1);
    using kit::detail::HeadlessWebEngine;
    EXPECT_EQ(HeadlessWebEngine::resolve("http://h/a/b.html", "../c/d.html?x=1"), "http://h/c/d.html?x=1");
    EXPECT_EQ(HeadlessWebEngine::resolve("http://h/a/b.html", "//other/x"), "http://other/x");
    EXPECT_EQ(HeadlessWebEngine::resolve("http://h/a/b.html", "rtsp://cam/live"), "rtsp://cam/live");
    EXPECT_EQ(HeadlessWebEngine::resolve("http://h/a/b.html", "mms://cam/live"), "mms://cam/live");
}

// ---------------------------------------------------------------------------------------------
// Responses, frames, forms and logins, against the browser tests' site.

namespace {

class Recorder : public WebScreen {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(kit::WebView&, const kit::URLRequest& r,
                                                         kit::WebViewNavigationType type) override {
        decided.push_back(r);
        types.push_back(type);
        return r.url.rfind("rtsp:", 0) != 0;
    }
    void webViewDidFinishLoad(kit::WebView&) override { ++finished; }
    void webViewDidFailLoadWithError(kit::WebView&, const kit::Error& e) override {
        ++failed;
        lastError = e;
    }
    void webViewDidReceiveResponse(kit::WebView&, const kit::URLResponse& r, bool mainFrame) override {
        responses.push_back({r, mainFrame});
    }
    void webViewDidReceiveAuthenticationChallenge(kit::WebView&, std::shared_ptr<kit::AuthenticationChallenge> c) override {
        challenges.push_back(c->protectionSpace());
        failures.push_back(c->previousFailureCount());
        if (answer) answer(c);
        else pending = c;
    }
    std::vector<kit::URLRequest> decided;
    std::vector<kit::WebViewNavigationType> types;
    std::vector<std::pair<kit::URLResponse, bool>> responses;
    std::vector<kit::URLProtectionSpace> challenges;
    std::vector<int> failures;
    std::function<void(std::shared_ptr<kit::AuthenticationChallenge>)> answer;
    std::shared_ptr<kit::AuthenticationChallenge> pending;
    kit::Error lastError;
    int finished = 0, failed = 0;
};

struct SiteBrowser {
    qvtest::UIEnvironment env{"tablet", false};
    qvtest::WebSite site;
    std::shared_ptr<Recorder> browser = std::make_shared<Recorder>();
    SiteBrowser() { env.show(browser); }
    kit::WebView& web() { return *browser->web; }
    void load(const std::string& url) { web().loadRequest(kit::URLRequest::requestWithURL(url)); }
    bool waitLoads(int count) {
        return env.driver().runUntil([&] { return browser->finished + browser->failed >= count; }, 30);
    }
    kit::detail::HeadlessWebEngine& engine() { return dynamic_cast<kit::detail::HeadlessWebEngine&>(web().backend()); }
};

}  // namespace

TEST(WebViewResponses, EachPageAndFrameIsReportedWithItsHeaderFields) {
    SiteBrowser b;
    ASSERT_GT(b.site.port(), 0);
    b.load(b.site.url("/dl/quoted"));
    ASSERT_TRUE(b.waitLoads(1));
    ASSERT_EQ(b.browser->responses.size(), 1u);
    const auto& [download, main] = b.browser->responses[0];
    EXPECT_TRUE(main);
    EXPECT_EQ(download.statusCode, 200);
    EXPECT_EQ(download.mimeType, "application/octet-stream");
    EXPECT_EQ(download.valueForHTTPHeaderField("content-disposition"), "attachment; filename=\"a b.mp4\"");
    EXPECT_EQ(b.browser->failed, 1) << "a file is no page: its load ends after the headers";
    EXPECT_EQ(b.browser->lastError.code, kit::WebKitErrorFrameLoadInterrupted);

    // A redirect chain: every step is asked about; the response is the last one's.
    b.browser->decided.clear();
    b.load(b.site.url("/redirect/2"));
    ASSERT_TRUE(b.waitLoads(2));
    std::vector<std::string> asked;
    for (auto& r : b.browser->decided) asked.push_back(Browser::path(r.url));
    EXPECT_THAT(asked, ElementsAre("/redirect/2", "/redirect/1", "/redirect/0", "/page/9.html"));
    EXPECT_EQ(b.browser->responses.back().first.url, b.site.url("/page/9.html"));
    EXPECT_EQ(b.web().pageTitle(), "Page 9");

    // A redirect to a stream the delegate refuses ends the load; the page stays.
    b.load(b.site.url("/redirect-to-rtsp"));
    ASSERT_TRUE(b.waitLoads(3));
    EXPECT_EQ(b.browser->decided.back().url, "rtsp://127.0.0.1:8554/redirected");
    EXPECT_EQ(b.web().pageTitle(), "Page 9");
}

TEST(WebViewResponses, FramesGoThroughTheDelegateAndStayInsideThePage) {
    SiteBrowser b;
    b.load(b.site.url("/frames.html"));
    ASSERT_TRUE(b.waitLoads(1));
    EXPECT_EQ(b.browser->finished, 1);
    ASSERT_EQ(b.browser->decided.size(), 3u);
    EXPECT_EQ(b.browser->decided[1].url, b.site.url("/page/1.html"));
    EXPECT_EQ(b.browser->decided[1].mainDocumentURL, b.site.url("/frames.html"));
    EXPECT_EQ(b.browser->decided[2].url, "rtsp://127.0.0.1:8554/framecam");
    ASSERT_EQ(b.browser->responses.size(), 2u);
    EXPECT_TRUE(b.browser->responses[0].second);
    EXPECT_FALSE(b.browser->responses[1].second) << "the frame's response is no main frame's";
    EXPECT_THAT(b.engine().frameURLs(), ElementsAre(b.site.url("/page/1.html"), ""));
    EXPECT_EQ(b.web().request().url, b.site.url("/frames.html")) << "a frame leaves the page's own request";
    EXPECT_EQ(b.web().pageTitle(), "Frames");

    // A link inside a frame loads in that frame.
    ASSERT_TRUE(b.web().followLink("Home"));
    ASSERT_TRUE(b.waitLoads(2));
    EXPECT_EQ(b.browser->types.back(), kit::WebViewNavigationType::LinkClicked);
    EXPECT_EQ(b.browser->decided.back().mainDocumentURL, b.site.url("/frames.html"));
    EXPECT_EQ(b.web().currentURL(), b.site.url("/frames.html"));
    EXPECT_EQ(b.engine().frameURLs()[0], b.site.url("/index.html"));

    // A frame that is no page is reported and left empty; the page still loads.
    b.browser->responses.clear();
    b.load(b.site.url("/iframes.html"));
    ASSERT_TRUE(b.waitLoads(3));
    EXPECT_EQ(b.browser->failed, 0);
    ASSERT_EQ(b.browser->responses.size(), 3u);
    EXPECT_EQ(b.browser->responses[2].first.mimeType, "video/x-matroska");
    EXPECT_FALSE(b.browser->responses[2].second);
    EXPECT_THAT(b.engine().frameURLs(), ElementsAre(b.site.url("/page/2.html"), ""));
}

TEST(WebViewResponses, FormsAreSentThroughTheDelegate) {
    SiteBrowser b;
    b.load(b.site.url("/index.html"));
    ASSERT_TRUE(b.waitLoads(1));
    ASSERT_TRUE(b.web().submitForm("search", {{"q", "a b&c"}}));
    ASSERT_TRUE(b.waitLoads(2));
    EXPECT_EQ(b.browser->types.back(), kit::WebViewNavigationType::FormSubmitted);
    EXPECT_EQ(b.browser->decided.back().url, b.site.url("/search?q=a+b%26c&lang=en"));
    EXPECT_EQ(b.web().pageTitle(), "Search: a b&c");
    EXPECT_FALSE(b.web().submitForm("nothing", {}));
}

TEST(WebViewLogins, AChallengeIsAnsweredLaterAndTheLoginStaysWithItsServer) {
    SiteBrowser b;
    qvtest::WebSite other("127.0.0.2");
    ASSERT_GT(other.port(), 0);
    b.load(b.site.url("/private/"));
    ASSERT_TRUE(b.env.driver().runUntil([&] { return b.browser->pending != nullptr; }, 30));
    const auto& space = b.browser->challenges.at(0);
    EXPECT_EQ(space.protocol, "http");
    EXPECT_EQ(space.host, "127.0.0.1");
    EXPECT_EQ(space.port, b.site.port());
    EXPECT_EQ(space.realm, "Private Area");
    EXPECT_EQ(space.authenticationMethod, "Basic");
    EXPECT_EQ(b.browser->failures.at(0), 0);
    b.env.driver().settle();
    EXPECT_TRUE(b.web().isLoading()) << "the load waits for the answer";
    b.browser->pending->useCredential({qvtest::WebSite::kUser, qvtest::WebSite::kPassword});
    ASSERT_TRUE(b.waitLoads(1));
    EXPECT_EQ(b.web().pageTitle(), "Private");

    // Refused: the page is the server's refusal.
    b.browser->pending.reset();
    b.browser->answer = [](std::shared_ptr<kit::AuthenticationChallenge> c) { c->cancel(); };
    b.load(b.site.url("/private/next.html"));
    ASSERT_TRUE(b.waitLoads(2));
    EXPECT_EQ(b.web().pageTitle(), "Refused");
    EXPECT_EQ(b.browser->responses.back().first.statusCode, 401);

    // A server that refuses every login is not asked without end.
    int before = int(b.browser->challenges.size());
    b.browser->answer = [](std::shared_ptr<kit::AuthenticationChallenge> c) { c->useCredential({"viewer", "wrong"}); };
    b.load(b.site.url("/always-refuse/"));
    ASSERT_TRUE(b.waitLoads(3));
    EXPECT_EQ(int(b.browser->challenges.size()) - before, 10);
    EXPECT_EQ(b.browser->failures.back(), 9);
    EXPECT_EQ(b.web().pageTitle(), "Refused");

    // A login given for one server never travels along a redirect to another.
    b.browser->answer = [](std::shared_ptr<kit::AuthenticationChallenge> c) {
        c->useCredential({qvtest::WebSite::kUser, qvtest::WebSite::kPassword});
    };
    b.load(b.site.url("/private/go?to=" + other.url("/page/3.html")));
    ASSERT_TRUE(b.waitLoads(4));
    EXPECT_EQ(b.web().pageTitle(), "Page 3");
    EXPECT_THAT(other.requests(), ElementsAre("GET /page/3.html -"));
    EXPECT_FALSE(b.site.requestsWithLogin().empty());
}
