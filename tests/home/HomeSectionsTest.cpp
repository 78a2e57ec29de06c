#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/files/FileManagerTableViewController.h"
#include "app/servers/QuorivistaWifiViewController.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/PasswordStore.h"
#include "app/shell/QuorivistaSectionHeaderView.h"
#include "app/shell/QuorivistaSubDirViewController.h"
#include "app/smb/ListSMBFileViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "tests/home/HomeFixture.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;

namespace {

using hometest::Home;

kit::Value smbRecord(std::string address, std::string alias = {}) {
    auto r = kit::Value::dictionary({{"serverAddress", address}, {"userName", ""}, {"passwd", ""}});
    if (!alias.empty()) r["Alias"] = kit::Value(alias);
    return r;
}

// Two saved SMB servers and a media root with one folder and one file.
void fill(Home& h) {
    Home::set("informationArray", kit::Value::array({smbRecord("127.0.0.8"), smbRecord("10.0.0.2", "Office")}));
    h.make("Movies", true);
    h.make("clip.mkv");
}

// Answers the alert of a browser that could not connect, if it has come, and goes back home.
void dismissBrowser(Home& h) {
    if (h.driver().alert()) h.driver().pressAlertButton("OK");
    if (auto* nav = h.driver().navigationController()) nav->popToRootViewControllerAnimated(false);
    h.driver().settle();
}

}  // namespace

TEST(HomeSections, OrderFollowsMainWindowSorting) {
    struct Case {
        std::string_view sorting;
        int sections;
        int serverSection;  // -1: not shown
        int localSection;
    };
    for (const auto& c : {Case{"Default", 2, 0, 1}, Case{"Local Files On Top", 2, 1, 0},
                          Case{"Local Files Only", 1, -1, 0}, Case{"Shared Servers Only", 1, 0, -1}}) {
        SCOPED_TRACE(c.sorting);
        Home h;
        fill(h);
        Home::set(settings::kMainWindowSorting, kit::Value(c.sorting));
        auto& home = h.launch();
        ASSERT_EQ(h.table().numberOfSections(), c.sections);

        if (c.serverSection >= 0) {
            const int s = c.serverSection;
            EXPECT_EQ(h.headerTitle(s), "Shared Servers [2]");
            EXPECT_THAT(h.rowTitles(s), ElementsAre("[SMB] Office", "[SMB] 127.0.0.8"));
            // A tap opens the row's server.
            h.driver().tapRow({s, 1}, &h.table());
            auto* list = h.topAs<ListSMBFileViewController>();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->serverString(), "127.0.0.8");
            EXPECT_EQ(list->currentDirString(), "smb://:@127.0.0.8");
            dismissBrowser(h);
            ASSERT_EQ(h.top(), &home);
            // A deletion removes that saved server.
            h.driver().swipeDeleteRow({s, 0}, &h.table());
            EXPECT_THAT(h.rowTitles(s), ElementsAre("[SMB] 127.0.0.8"));
            ASSERT_EQ(Home::get("informationArray").size(), 1u);
            EXPECT_EQ(Home::get("informationArray")[std::size_t(0)]["serverAddress"].str(), "127.0.0.8");
            // The header closes only its own section.
            h.driver().tapHeader(s, &h.table());
            EXPECT_EQ(h.rows(s), 0);
            EXPECT_EQ(h.headerTitle(s), "Shared Servers [1]");
            if (c.localSection >= 0) {
                EXPECT_EQ(h.rows(c.localSection), 2);
            }
            h.driver().tapHeader(s, &h.table());
            EXPECT_EQ(h.rows(s), 1);
        }
        if (c.localSection >= 0) {
            const int s = c.localSection;
            EXPECT_EQ(h.headerTitle(s), "Local Files [2]");
            EXPECT_THAT(h.rowTitles(s), ElementsAre("Movies", "clip.mkv"));
            h.driver().tapRow({s, 0}, &h.table());
            auto* sub = h.topAs<QuorivistaSubDirViewController>();
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->dirPath, h.root() + "/Movies");
            h.driver().tapBackButton();
            ASSERT_EQ(h.top(), &home);
            h.driver().swipeDeleteRow({s, 1}, &h.table());
            EXPECT_THAT(h.rowTitles(s), ElementsAre("Movies"));
            EXPECT_FALSE(kit::FileManager::fileExists(h.root() + "/clip.mkv"));
            h.driver().tapHeader(s, &h.table());
            EXPECT_EQ(h.rows(s), 0);
            EXPECT_EQ(h.headerTitle(s), "Local Files [1]");
            if (c.serverSection >= 0) {
                EXPECT_EQ(h.rows(c.serverSection), 1);
            }
        }
    }
}

TEST(HomeSections, AnUnknownSortingBecomesDefault) {
    for (auto value : {kit::Value("Sideways"), kit::Value(""), kit::Value()}) {
        Home h;
        Home::set(settings::kMainWindowSorting, value);
        h.launch();
        EXPECT_EQ(Home::get(settings::kMainWindowSorting).str(), "Default");
        EXPECT_EQ(h.table().numberOfSections(), 2);
        EXPECT_EQ(h.headerTitle(0), "Shared Servers [0]");
    }
}

TEST(HomeSections, AClosedSectionKeepsItsCountAndStaysClosedAfterARelaunch) {
    Home h;
    for (auto name : {"a.mkv", "b.avi", "c.mp3"}) h.make(name);
    h.launch();
    ASSERT_EQ(h.rows(1), 3);
    h.driver().tapHeader(1, &h.table());
    EXPECT_EQ(h.rows(1), 0);
    EXPECT_EQ(h.headerTitle(1), "Local Files [3]");
    auto header = std::dynamic_pointer_cast<QuorivistaSectionHeaderView>(h.table().headerViewForSection(1));
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->disclosureButton->isSelected());
    EXPECT_EQ(Home::get("isLocalFileSectionOpenOpen").str(), "NO");

    h.relaunch();
    EXPECT_EQ(h.rows(1), 0);
    EXPECT_EQ(h.headerTitle(1), "Local Files [3]");
    EXPECT_EQ(h.rows(0), 0);  // the server section stays as it was: open (and empty)
    EXPECT_EQ(Home::get("isServerSectionOpen").str(), "");
    h.driver().tapHeader(1, &h.table());
    EXPECT_EQ(h.rows(1), 3);
    EXPECT_EQ(Home::get("isLocalFileSectionOpenOpen").str(), "YES");
}

TEST(HomeSections, AHeaderWithoutADelegateOnlyTurnsItsArrow) {
    qvtest::UIEnvironment env;
    auto header = std::make_shared<QuorivistaSectionHeaderView>(kit::Rect(0, 0, 320, 30), "Local Files [2]", 1, true,
                                                                nullptr);
    EXPECT_EQ(header->disclosureButton->currentTitle(), "▾");
    header->toggleAction();
    EXPECT_EQ(header->disclosureButton->currentTitle(), "▸");
    EXPECT_FALSE(header->disclosureButton->isSelected());
    EXPECT_EQ(header->backgroundColor(), kit::Color(176 / 255.0, 196 / 255.0, 222 / 255.0, 1));
    EXPECT_DOUBLE_EQ(header->alpha(), 0.6);
}

// The organize item opens the shared file manager at the media root (from the sub-folder list
// too); the Wi-Fi button opens the Wi-Fi transfer screen, behind its password when one is set.
TEST(HomeSections, TheToolbarOpensTheFileManagerAndTheWifiScreenBehindItsPassword) {
    Home h;
    h.make("Movies", true);
    auto& home = h.launch();
    auto back = [&] {
        h.navigation().popToRootViewControllerAnimated(false);
        h.driver().settle();
        ASSERT_EQ(h.top(), &home);
    };

    h.driver().tapBarItem(kit::BarButtonSystemItem::Organize);
    auto* manager = h.topAs<FileManagerTableViewController>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getCurrentPath(), h.root());
    back();
    h.driver().tapRowTitled("Movies", &h.table());
    ASSERT_NE(h.topAs<QuorivistaSubDirViewController>(), nullptr);
    h.driver().tapBarItem(kit::BarButtonSystemItem::Organize);
    manager = h.topAs<FileManagerTableViewController>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getCurrentPath(), h.root()) << "the media root, not the folder shown";
    back();

    h.driver().tapButton("wifi");
    auto* wifi = h.topAs<QuorivistaWifiViewController>();
    ASSERT_NE(wifi, nullptr);
    // The test's Wi-Fi interface is the loopback, which has no private address: no server runs.
    EXPECT_EQ(wifi->httpServerForTesting(), nullptr);
    EXPECT_EQ(wifi->upnpServerForTesting(), nullptr);
    back();

    ASSERT_TRUE(PasswordStore::set(PasswordStore::kWIFIView, "open sesame"));
    auto answer = [&](const std::string& typed) {
        h.driver().tapButton("wifi");
        auto alert = h.driver().alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Enter password");
        EXPECT_EQ(alert->alertViewStyle(), kit::AlertViewStyle::SecureTextInput);
        h.driver().typeText(*alert->textFieldAtIndex(0), typed);
        h.driver().pressAlertButton("OK");
    };
    answer("open Sesame");
    auto failed = h.driver().alert();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title(), "Failed");
    EXPECT_EQ(failed->message(), "Wrong password\n");
    h.driver().pressAlertButton("OK");
    EXPECT_EQ(h.top(), &home);
    answer("open sesame");
    EXPECT_NE(h.topAs<QuorivistaWifiViewController>(), nullptr);
}
