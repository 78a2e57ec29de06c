#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/web/DownloadTableViewController.h"
#include "app/web/WebViewController.h"
#include "kit/ui/NavigationController.h"
#include "tests/support/UIEnvironment.h"
#include "tests/support/WebSite.h"

namespace webtest {

// The browser pushed over a plain first screen, its home page the test site's index, on a phone
// (sheets in the screen) or a tablet, with the real clock (pages come from a real server). URLs
// handed to the desktop are recorded.
class Browser : public ::testing::Test {
protected:
    explicit Browser(const char* device = "phone");
    ~Browser() override;

    kit::testing::Driver& driver() { return env.driver(); }
    WebViewController& web() { return *browser; }
    // Opens a new browser screen (the menu's row makes one each time) and waits for its home page.
    void openBrowser();
    void waitForTitle(const std::string& title);
    bool waitFor(const std::function<bool()>& condition) { return driver().runUntil(condition, 30); }
    // A person taps a link of the page (by its text).
    void tapLink(const std::string& text);
    void load(const std::string& url);
    std::vector<std::string> sheetButtons();
    kit::ViewController* top() { return nav->topViewController().get(); }
    DownloadTableViewController& downloads() { return *DownloadTableViewController::sharedInstance(); }
    std::string pendingName(std::size_t i) { return downloads().queue().pendingItem(i).name; }
    int requestsFor(const std::string& path);

    qvtest::UIEnvironment env;
    qvtest::WebSite site;
    std::shared_ptr<kit::ViewController> first = std::make_shared<kit::ViewController>();
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<WebViewController> browser;
    std::vector<std::string> opened;  // handed to the desktop
};

}  // namespace webtest
