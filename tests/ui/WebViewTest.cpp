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

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The headless web engine against python3's HTTP server on loopback (a real server: it sends
// the content types of the files and redirects a folder name without "/" to the folder).
namespace {

class Browser : public kit::ViewController, public kit::WebViewDelegate {
public:
    void viewDidLoad() override {
        web = std::make_shared<kit::WebView>(kit::Rect(0, 44, 768, 900));
        web->setDelegate(this);
        view()->addSubview(web);
    }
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
    std::shared_ptr<kit::WebView> web;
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
}
