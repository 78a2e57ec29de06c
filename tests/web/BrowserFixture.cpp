#include "tests/web/BrowserFixture.h"

#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/detail/HeadlessWebEngine.h"
#include "kit/ui/Application.h"

namespace webtest {

Browser::Browser(const char* device) : env(device, false) {
    kit::UserDefaults::standardUserDefaults().setObject(settings::kCurrentURL, kit::Value(site.url("/index.html")));
    kit::Application::sharedApplication().setOpenURLHandler([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    nav = env.show(first);
    openBrowser();
}

Browser::~Browser() {
    DownloadTableViewController::discardSharedInstance();
    kit::Application::sharedApplication().setOpenURLHandler({});
}

void Browser::openBrowser() {
    browser = std::make_shared<WebViewController>();
    nav->pushViewController(browser, false);
    waitForTitle("Media links");
}

void Browser::waitForTitle(const std::string& title) {
    ASSERT_TRUE(waitFor([&] { return browser->title() == title && !browser->_webView->isLoading(); }))
        << "title " << browser->title() << "\n"
        << driver().dumpScreen();
}

void Browser::tapLink(const std::string& text) {
    ASSERT_TRUE(browser->_webView->followLink(text))
        << "no link " << text << " on " << browser->_webView->currentURL() << " loading " << browser->_webView->isLoading() << " title " << browser->_webView->pageTitle()
        << " page " << dynamic_cast<kit::detail::HeadlessWebEngine&>(browser->_webView->backend()).pageText();
    driver().settle();
}

void Browser::load(const std::string& url) {
    auto u = kit::URL::parse(url);
    ASSERT_TRUE(u) << url;
    browser->openURL(*u);
    driver().settle();
}

std::vector<std::string> Browser::sheetButtons() {
    auto sheet = driver().actionSheet();
    return sheet ? sheet->buttonTitles() : std::vector<std::string>{};
}

int Browser::requestsFor(const std::string& path) {
    int n = 0;
    for (auto& r : site.requests())
        if (r.rfind("GET " + path + " ", 0) == 0) ++n;
    return n;
}

}  // namespace webtest
