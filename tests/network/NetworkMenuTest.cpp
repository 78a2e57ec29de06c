#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings/QuorivistaAboutViewController.h"
#include "app/shell/AssetBrowserController.h"
#include "app/shell/CustomViewController.h"
#include "app/shell/InputURLController.h"
#include "app/shell/InternetUtilitiesViewController.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "app/shell/QuorivistaSubDirViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableViewCell.h"
#include "tests/support/TestApp.h"
#include "tests/support/UIEnvironment.h"

namespace {

class NetworkMenu : public ::testing::Test {
protected:
    NetworkMenu() {
        menu = std::make_shared<InternetUtilitiesViewController>(kit::TableViewStyle::Grouped);
        nav = env.show(menu);
    }
    kit::testing::Driver& driver() { return env.driver(); }
    kit::ViewController* top() { return nav->topViewController().get(); }
    std::vector<std::string> rows(int section) {
        std::vector<std::string> out;
        auto& table = *menu->tableView();
        for (int r = 0; r < table.numberOfRowsInSection(section); ++r) {
            driver().scrollToRow({section, r}, &table);
            out.push_back(table.cellForRowAtIndexPath({section, r})->textLabel()->text());
        }
        return out;
    }
    void back() {
        nav->popToRootViewControllerAnimated(false);
        driver().settle();
    }

    qvtest::UIEnvironment env;
    std::shared_ptr<InternetUtilitiesViewController> menu;
    std::shared_ptr<kit::NavigationController> nav;
};

}  // namespace

TEST_F(NetworkMenu, FourSectionsOfSourcesAndTheSettingsButton) {
    EXPECT_EQ(driver().title(), "Network");
    EXPECT_EQ(menu->tableView()->style(), kit::TableViewStyle::Grouped);
    EXPECT_EQ(menu->tableView()->numberOfSections(), 4);
    EXPECT_EQ(rows(0), (std::vector<std::string>{"Open Browser", "Input URL"}));
    EXPECT_EQ(rows(1), (std::vector<std::string>{"File Share", "UPnP Client", "WebDAV Client", "TOSHIBA Share",
                                                 "FTP Share", "SFTP Share", "NFS Share", "AFP Share"}));
    EXPECT_EQ(rows(2), (std::vector<std::string>{"Dropbox", "Google Drive", "SkyDrive", "Box"}));
    EXPECT_EQ(rows(3), (std::vector<std::string>{"Camera Roll", "iPod Library"}));
    auto cell = menu->tableView()->cellForRowAtIndexPath({3, 1});
    EXPECT_EQ(cell->accessoryType(), kit::TableViewCellAccessoryType::DisclosureIndicator);

    auto settings = driver().button("settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->frame().size, (kit::Size{32, 32}));
    driver().tap(*settings);
    auto* about = dynamic_cast<QuorivistaAboutViewController*>(top());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->tableViewStyle(), kit::TableViewStyle::Grouped);
}

// The translated rows follow the string table; the cloud services keep their names.
TEST_F(NetworkMenu, CloudNamesAreNotTranslated) {
    kit::StringTable::loadFromText("\"Input URL\" = \"Adresse eingeben\";\n\"Dropbox\" = \"Tropfkiste\";\n"
                                   "\"Network\" = \"Netzwerk\";\n");
    auto translated = std::make_shared<InternetUtilitiesViewController>(kit::TableViewStyle::Grouped);
    nav->pushViewController(translated, false);
    driver().settle();
    EXPECT_EQ(driver().title(), "Netzwerk");
    EXPECT_EQ(translated->dataSourceArray1[1], "Adresse eingeben");
    EXPECT_EQ(translated->dataSourceArray3[0], "Dropbox");
}

// Every row pushes its source's screen. The server lists are one screen each for the process;
// the others are new for each tap. Sources not built yet say they cannot connect and go back.
TEST_F(NetworkMenu, EachRowPushesItsScreen) {
    // The browser opens its home page: one on loopback that answers nothing.
    kit::UserDefaults::standardUserDefaults().setObject("currentURL", kit::Value("http://127.0.0.1:1/"));
    struct Row {
        int section, row;
        std::string screen;
        bool shared;
        bool standIn;
    };
    const std::vector<Row> table = {
        {0, 0, "WebViewController", false, false},
        {0, 1, "InputURLController", false, false},
        {1, 0, "ListServerViewController", true, false},
        {1, 1, "RootViewController", true, true},
        {1, 2, "ListWebDAVServerViewController", true, false},
        {1, 3, "ListToshibaClientViewController", true, true},
        {1, 4, "ftpServerPathViewController", true, false},
        {1, 5, "sftpServerPathViewController", true, true},
        {1, 6, "ListNFSServerViewController", true, true},
        {1, 7, "ListAFPServerViewController", true, false},
        {2, 0, "DropboxTableViewController", false, false},
        {2, 1, "GDFileListViewController", false, true},
        {2, 2, "SkyDriveListViewController", false, true},
        {2, 3, "BoxFileViewController", false, true},
        {3, 0, "AssetBrowserController", false, false},
        {3, 1, "AssetBrowserController", false, false},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(r.screen);
        kit::ViewController* first = nullptr;
        for (int visit = 0; visit < 2; ++visit) {
            driver().tapRow({r.section, r.row}, menu->tableView().get());
            auto* shown = top();
            ASSERT_NE(shown, menu.get());
            EXPECT_EQ(shown->className(), r.screen);
            if (r.standIn) {
                auto alert = driver().alert();
                ASSERT_TRUE(alert) << "a source not built yet says so";
                EXPECT_EQ(alert->title(), "Warning");
                EXPECT_EQ(alert->message(), "connecting error");
                driver().pressAlertButton("OK");
                EXPECT_EQ(top(), menu.get()) << "and goes back";
            }
            if (visit == 0) first = shown;
            if (visit == 1) {
                EXPECT_EQ(shown == first, r.shared);
            }
            back();
        }
    }
    // The media picker's two rows open its two libraries.
    driver().tapRow({3, 0}, menu->tableView().get());
    EXPECT_EQ(driver().title(), "Camera Roll");
    EXPECT_EQ(dynamic_cast<AssetBrowserController*>(top())->browserSourceType, AssetBrowserSource::kCameraRoll);
    back();
    driver().tapRow({3, 1}, menu->tableView().get());
    EXPECT_EQ(driver().title(), "iPod Library");
    EXPECT_EQ(dynamic_cast<AssetBrowserController*>(top())->browserSourceType, AssetBrowserSource::kIPodLibrary);
}

TEST(NetworkMenuColours, SchemeOneIsWhiteTextOnBlack) {
    qvtest::UIEnvironment env;
    kit::UserDefaults::standardUserDefaults().setObject("ColorScheme", kit::Value(1));
    auto menu = std::make_shared<InternetUtilitiesViewController>(kit::TableViewStyle::Grouped);
    env.show(menu);
    env.driver().settle();
    EXPECT_EQ(menu->tableView()->backgroundColor(), kit::Color::blackColor());
    for (auto& cell : menu->tableView()->visibleCells()) {
        EXPECT_EQ(cell->textLabel()->textColor(), kit::Color::whiteColor());
        EXPECT_EQ(cell->backgroundColor(), kit::Color::blackColor());
    }
}

// The home screen's and the sub-folder list's network buttons open the menu.
TEST(NetworkMenuButton, HomeScreenAndSubFolderListOpenIt) {
    qvtest::TestApp app;
    kit::FileManager::createDirectory(kit::Paths::documents() + "/Folder", true);
    auto& delegate = app.launch();
    auto& driver = app.driver();
    driver.settle();
    auto network = driver.button("network");
    ASSERT_TRUE(network) << driver.dumpScreen();
    driver.tap(*network);
    auto* menu = driver.screen<InternetUtilitiesViewController>();
    ASSERT_TRUE(menu) << driver.dumpScreen();
    EXPECT_EQ(menu->tableViewStyle(), kit::TableViewStyle::Grouped);
    EXPECT_EQ(driver.title(), "Network");

    auto& nav = *delegate.navigationController;
    nav.popToRootViewControllerAnimated(false);
    driver.settle();
    auto list = std::make_shared<QuorivistaSubDirViewController>();
    list->setDirPath(kit::Paths::documents() + "/Folder");
    nav.pushViewController(list, false);
    driver.settle();
    network = driver.button("network");
    ASSERT_TRUE(network) << driver.dumpScreen();
    driver.tap(*network);
    EXPECT_TRUE(driver.screen<InternetUtilitiesViewController>()) << driver.dumpScreen();
}
