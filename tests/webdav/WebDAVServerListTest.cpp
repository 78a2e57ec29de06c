// "WebDAV Servers": servers added and edited with the form (passwords in the keychain), sorted by
// address, opened in the browser (an address without a scheme is saved with "http://"), deleted
// by a swipe; the Network menu's row and the browser's "WebDAV Servers" button lead to it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/ServerCredentials.h"
#include "app/shell/InternetUtilitiesViewController.h"
#include "app/smb/AddServerViewController.h"
#include "app/webdav/ListWebDAVServerViewController.h"
#include "app/webdav/WebDAVClientViewController.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"
#include "tests/support/WebDAVServer.h"

namespace {

using ::testing::ElementsAre;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// The titles of the rows shown.
std::vector<std::string> rows(kit::testing::Driver& d) {
    std::vector<std::string> out;
    for (auto& row : d.visibleRowTexts()) {
        auto open = row.find('"');
        out.push_back(row.substr(open + 1, row.find('"', open + 1) - open - 1));
    }
    return out;
}

class WebDAVServerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvtest::writeFile(served / "clip.mp4", "clip");
        server = std::make_unique<qvtest::WebDAVServer>(served.path());
        ASSERT_NE(server->port(), 0) << server->error();
    }
    std::string address(const std::string& path = "") const { return "127.0.0.1:" + std::to_string(server->port()) + path; }
    AddServerViewController* form() { return dynamic_cast<AddServerViewController*>(env.driver().topViewController()); }
    void fill(const std::string& address, const std::string& alias, const std::string& user, const std::string& password) {
        auto* f = form();
        ASSERT_TRUE(f);
        auto& d = env.driver();
        for (auto [field, text] : {std::pair{f->serverAddressField, address}, {f->aliasField, alias},
                                   {f->userNameField, user}, {f->passwdField, password}}) {
            d.clearText(*field);
            if (!text.empty()) d.typeText(*field, text);
        }
        d.tapBarItem(kit::BarButtonSystemItem::Save);
        d.settle();
    }

    qvtest::UIEnvironment env{"phone", false};
    qvtest::TempDir served;
    std::unique_ptr<qvtest::WebDAVServer> server;
};

}  // namespace

TEST_F(WebDAVServerListTest, AddOpenEditAndDeleteServers) {
    auto& d = env.driver();
    auto menu = std::make_shared<InternetUtilitiesViewController>();
    env.show(menu);
    d.tapRowTitled("WebDAV Client");
    d.settle();
    auto list = ListWebDAVServerViewController::sharedInstance();
    ASSERT_EQ(d.topViewController(), list.get());
    EXPECT_EQ(d.title(), "WebDAV Servers");
    EXPECT_TRUE(list->dataSourceArray().empty());

    d.tapBarItem(kit::BarButtonSystemItem::Add);
    d.settle();
    ASSERT_TRUE(form());
    d.tapBarItem(kit::BarButtonSystemItem::Save);
    ASSERT_TRUE(d.alert()) << "an empty address is refused";
    EXPECT_EQ(d.alert()->message(), "Please check out the input information!");
    d.pressAlertButton("OK");
    fill("zz.invalid/b", "", "u", "p");
    d.tapBarItem(kit::BarButtonSystemItem::Add);
    d.settle();
    fill(address(), "Home DAV", "ann", "pa:ss@");
    ASSERT_EQ(d.topViewController(), list.get());
    EXPECT_THAT(rows(d), ElementsAre("Home DAV[WebDAVServer]", "zz.invalid/b[WebDAVServer]"));
    auto stored = defaults().arrayForKey("WebDAVInformationArray");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.toXMLPlist().find("pa:ss@"), std::string::npos) << "the password is in the keychain";
    EXPECT_EQ(credentials::readRecords("WebDAVInformationArray")[1]["passwd"].str(), "pa:ss@");

    // Opening a server without a scheme saves its address with "http://".
    d.tapRowTitled("Home DAV[WebDAVServer]");
    d.settle();
    auto* browser = dynamic_cast<WebDAVClientViewController*>(d.topViewController());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(d.runUntil([&] { return browser->isDone(); }, 30));
    EXPECT_THAT(rows(d), ::testing::Contains("clip.mp4"));
    EXPECT_EQ(browser->rootURLString(), "http://ann:pa%3Ass%40@" + address());
    d.tapBarItem("WebDAV Servers");
    d.settle();
    ASSERT_EQ(d.topViewController(), list.get());
    auto records = credentials::readRecords("WebDAVInformationArray");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["serverAddress"].str(), "http://" + address());
    EXPECT_EQ(records[1]["passwd"].str(), "pa:ss@");
    EXPECT_THAT(rows(d), ElementsAre("Home DAV[WebDAVServer]", "zz.invalid/b[WebDAVServer]"));

    // The accessory edits the record.
    d.tapAccessory({0, 0});
    d.settle();
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->serverAddressField->text(), "http://" + address());
    EXPECT_EQ(form()->passwdField->text(), "pa:ss@");
    fill("http://" + address(), "", "ann", "other");
    EXPECT_THAT(rows(d), ElementsAre("http://" + address() + "[WebDAVServer]", "zz.invalid/b[WebDAVServer]"));
    EXPECT_EQ(credentials::readRecords("WebDAVInformationArray").size(), 2u);

    // A swipe deletes a record and forgets its password.
    d.swipeDeleteRow({0, 1});
    d.settle();
    EXPECT_THAT(rows(d), ElementsAre("http://" + address() + "[WebDAVServer]"));
    records = credentials::readRecords("WebDAVInformationArray");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["passwd"].str(), "other");
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, credentials::account("WebDAVInformationArray", "zz.invalid/b\nu")));
}
