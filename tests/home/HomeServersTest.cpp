#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/afp/ListAFPFileViewController.h"
#include "app/afp/ListAFPServerViewController.h"
#include "app/ftp/listViewController.h"
#include "app/nfs/ListNFSFileViewController.h"
#include "app/settings/ServerCredentials.h"
#include "app/settings/SettingsKeys.h"
#include "app/smb/DownloadViewController.h"
#include "app/smb/ListSMBFileViewController.h"
#include "app/smb/SMBAutoFindViewController.h"
#include "app/upnp/ListUPNPFileViewController.h"
#include "app/upnp/RootViewController.h"
#include "app/webdav/WebDAVClientViewController.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "tests/home/HomeFixture.h"
#include "tests/support/AvahiDaemon.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using hometest::Home;

kit::Value record(std::string address, std::string alias = {}, std::string user = {}, std::string pass = {}) {
    auto r = kit::Value::dictionary({{"serverAddress", address}, {"userName", user}, {"passwd", pass}});
    if (!alias.empty()) r["Alias"] = kit::Value(alias);
    return r;
}

kit::Value items(std::initializer_list<kit::Value> values) { return kit::Value::array(values); }

// Answers the alert of a browser that could not connect, if it has come, and goes back home.
void dismissBrowser(Home& h) {
    if (h.driver().alert()) h.driver().pressAlertButton("OK");
    if (auto* nav = h.driver().navigationController()) nav->popToRootViewControllerAnimated(false);
    h.driver().settle();
}

}  // namespace

// Each kind of saved server shows under its switch, in its group's order, and a deletion takes
// it out of its settings entry.
TEST(HomeServers, SavedServersShowUnderTheirSwitchesAndGoWhenDeleted) {
    struct Case {
        std::string_view entry;
        kit::Value value;
        std::string_view switchKey;
        std::vector<std::string> rows;
        bool deletable;
        // Probe results show once the probe (or the switch) says so, not at each appearance.
        std::string_view notification = {};
    };
    const std::vector<Case> cases{
        {"informationArray", items({record("nas.lan"), record("10.0.0.2", "Office")}),
         settings::kShareServersSwitchValue, {"[SMB] Office", "[SMB] nas.lan"}, true},
        {"WebDAVInformationArray", items({record("https://dav.example/files"), record("box.lan", "Box")}),
         settings::kWebDAVServersSwitchValue, {"[WebDAV] Box", "[WebDAV] https://dav.example/files"}, true},
        {"ftpServer",
         kit::Value::dictionary({{"beta", items({"ftp.beta", "u", "p", "", "UTF-8"})},
                                 {"Alpha", items({"ftp.alpha/pub", "u", "p", "2121", "UTF-8", "Alpha Site"})}}),
         settings::kFtpServersSwitchValue, {"[FTP] Alpha Site", "[FTP] ftp.beta"}, true},
        {"sftpServer",
         kit::Value::dictionary({{"nas", items({"nas/data", "me", "pw", ""})},
                                 {"Cloud", items({"cloud.lan", "me", "pw", "2222", "My Cloud"})}}),
         settings::kSftpServersSwitchValue, {"[SFTP] My Cloud", "[SFTP] nas"}, true},
        {"NFSinformationArray", items({kit::Value::dictionary({{"serverAddress", "nfs.lan/export"}})}),
         settings::kNFSServerSwitchValue, {"[NFS] nfs.lan/export"}, true},
        {"SMBSocketServer",
         kit::Value::dictionary({{"127.0.0.7", items({"NAS      ", "127.0.0.7", "", "", ""})},
                                 {"127.0.0.9", items({"", "127.0.0.9", "", "", ""})}}),
         settings::kSmbAutoServersSwitchValue, {"[SMB] NAS      ", "[SMB] 127.0.0.9"}, false,
         "smbAutoServersSwitchValueChanged"},
        {"FTPAutoFindServer",
         kit::Value::dictionary({{"127.0.0.21", items({"", "127.0.0.21", "", "", "21", "UTF-8"})}}),
         settings::kFtpAutoServersSwitchValue, {"[FTP] 127.0.0.21"}, false, "ftpAutoServersSwitchValueChanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry));
        {
            Home h;
            Home::set(c.entry, c.value);
            Home::set(c.switchKey, kit::Value("NO"));
            h.launch();
            if (!c.notification.empty()) kit::NotificationCenter::defaultCenter().postNotificationName(std::string(c.notification));
            EXPECT_EQ(h.headerTitle(0), "Shared Servers [0]");
        }
        Home h;
        Home::set(c.entry, c.value);
        auto& home = h.launch();
        if (!c.notification.empty()) kit::NotificationCenter::defaultCenter().postNotificationName(std::string(c.notification));
        EXPECT_EQ(h.rowTitles(0), c.rows);
        EXPECT_EQ(h.headerTitle(0), "Shared Servers [" + std::to_string(c.rows.size()) + "]");
        EXPECT_EQ(h.table().delegate() && home.tableViewCanEditRowAtIndexPath(h.table(), {0, 0}), c.deletable);
        if (!c.deletable) continue;
        h.driver().swipeDeleteRow({0, 0}, &h.table());
        std::vector<std::string> left(c.rows.begin() + 1, c.rows.end());
        EXPECT_EQ(h.rowTitles(0), left);
        EXPECT_EQ(Home::get(c.entry).size(), c.value.size() - 1);
        // The refresh button never hides saved servers.
        h.driver().tapBarItem(kit::BarButtonSystemItem::Refresh);
        EXPECT_EQ(h.rowTitles(0), left);
    }
}

TEST(HomeServers, ASavedSMBServerOpensWithItsEscapedCredentials) {
    Home h;
    Home::set("informationArray", items({record("127.0.0.9/Share/Kids", "", "ann@home", "p:w/d%")}));
    h.launch();
    h.driver().tapRow({0, 0}, &h.table());
    auto* list = h.topAs<ListSMBFileViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->userNameString(), "ann%40home");
    EXPECT_EQ(list->passWordString(), "p%3Aw%2Fd%25");
    EXPECT_EQ(list->currentDirString(), "smb://ann%40home:p%3Aw%2Fd%25@127.0.0.9/Share/Kids");
    // Nothing serves SMB there: the browser says it cannot connect.
    ASSERT_TRUE(h.driver().runUntil([&] { return h.driver().alert() != nullptr; }, 30));
    auto alert = h.driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Warning");
    EXPECT_EQ(alert->message(), "connecting error");
    dismissBrowser(h);
    EXPECT_EQ(h.top(), &h.screen());
}

TEST(HomeServers, ServerPasswordsLiveInTheKeychain) {
    Home h;
    Home::set("informationArray", items({record("nas.lan", "", "ann", "secret")}));
    Home::set("ftpServer", kit::Value::dictionary({{"site", items({"localhost", "bob", "hunter2", "", "UTF-8"})}}));
    h.launch();
    // Read once, the passwords moved out of the settings store.
    EXPECT_EQ(Home::get("informationArray")[std::size_t(0)]["passwd"].str(), "");
    EXPECT_EQ(Home::get("ftpServer")["site"][2].str(), "");
    EXPECT_EQ(credentials::readRecords("informationArray")[std::size_t(0)]["passwd"].str(), "secret");
    EXPECT_EQ(credentials::readItems("ftpServer", 2)["site"][2].str(), "hunter2");

    // Still used when the server is opened.
    h.driver().tapRowTitled("[FTP] localhost", &h.table());
    auto* ftp = h.topAs<listViewController>();
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(ftp->userName(), "bob");
    EXPECT_EQ(ftp->passWord(), "hunter2");
    EXPECT_EQ(ftp->urlString(), "localhost/");
    EXPECT_EQ(ftp->passiveModeString(), "localhost");
    EXPECT_EQ(ftp->ftpEncodingString(), "UTF-8");
    dismissBrowser(h);

    // Deleting the server forgets its password too.
    h.driver().swipeDeleteRow({0, 0}, &h.table());
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, credentials::account("informationArray", "nas.lan\nann")));
}

TEST(HomeServers, ProbedSMBRowsFollowTheirSwitchAndItsNotification) {
    Home h;
    Home::set("SMBSocketServer", kit::Value::dictionary({{"127.0.0.7", items({"", "127.0.0.7", "", "", ""})}}));
    Home::set(settings::kSmbAutoServersSwitchValue, kit::Value("NO"));
    h.launch();
    EXPECT_EQ(h.rows(0), 0);
    Home::set(settings::kSmbAutoServersSwitchValue, kit::Value("YES"));
    kit::NotificationCenter::defaultCenter().postNotificationName("smbAutoServersSwitchValueChanged");
    h.driver().settle();
    EXPECT_THAT(h.rowTitles(0), ElementsAre("[SMB] 127.0.0.7"));

    // Without credentials it asks; "Connect" keeps them (the password in the keychain) and opens.
    h.driver().tapRow({0, 0}, &h.table());
    auto prompt = h.driver().alert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->alertViewStyle(), kit::AlertViewStyle::LoginAndPasswordInput);
    h.driver().typeText(*prompt->textFieldAtIndex(0), "ann");
    h.driver().typeText(*prompt->textFieldAtIndex(1), "pw");
    h.driver().pressAlertButton("Connect");
    auto* list = h.topAs<ListSMBFileViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentDirString(), "smb://ann:pw@127.0.0.7");
    EXPECT_EQ(Home::get("SMBSocketServer")["127.0.0.7"][2].str(), "ann");
    EXPECT_EQ(Home::get("SMBSocketServer")["127.0.0.7"][3].str(), "");
    dismissBrowser(h);
    // Now it opens at once.
    h.driver().tapRow({0, 0}, &h.table());
    ASSERT_NE(h.topAs<ListSMBFileViewController>(), nullptr);
    EXPECT_EQ(h.topAs<ListSMBFileViewController>()->currentDirString(), "smb://ann:pw@127.0.0.7");
    dismissBrowser(h);
}

TEST(HomeServers, ASavedSFTPServerThatCannotConnectSaysSo) {
    Home h;
    Home::set("sftpServer", kit::Value::dictionary({{"nas", items({"nas/data", "me", "pw", ""})}}));
    auto& home = h.launch();
    h.driver().tapRow({0, 0}, &h.table());
    auto alert = h.driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Warning");
    EXPECT_EQ(alert->message(), "connecting error");
    h.driver().pressAlertButton("OK");
    EXPECT_EQ(h.top(), &home);
}

// Servers found by Bonjour show under their switches, one row per name, and go when they stop
// being announced. A host found both by Bonjour and by the port probe is listed once.
TEST(HomeServers, BonjourFoundServersComeAndGo) {
    Home h;
    qvtest::AvahiDaemon avahi(/*secondInterface=*/true);
    ASSERT_EQ(avahi.error(), "");
    Home::set("SMBSocketServer", kit::Value::dictionary({{"127.0.0.1", items({"", "127.0.0.1", "", "", ""})},
                                                         {"127.0.0.7", items({"", "127.0.0.7", "", "", ""})}}));
    auto smb = avahi.publish("Family Share", "_smb._tcp", 445);
    auto nfs = avahi.publish("Exports", "_nfs._tcp", 2049);
    auto ftp = avahi.publish("Camera FTP", "_ftp._tcp", 21);
    auto afp = avahi.publish("Mac Mini", "_afpovertcp._tcp", 548);
    auto& home = h.launch();
    auto expected = std::vector<std::string>{"[SMB] Family Share", "[SMB] 127.0.0.7", "[FTP] Camera FTP", "[FTP] Camera FTP",
                                             "[NFS] Exports", "[AFP] Mac Mini", "[AFP] Mac Mini"};
    // FTP and AFP services are shown as their lists have them (one per interface); SMB and NFS
    // once per name. The probed 127.0.0.1 goes once Bonjour resolved its address.
    auto settled = [&] {
        home.updateSocketSMBServers();
        home.updateAFPServers();
        return h.rowTitles(0) == expected;
    };
    EXPECT_TRUE(h.driver().runUntil(settled, 20)) << ::testing::PrintToString(h.rowTitles(0));

    // Switched off, the found groups go.
    Home::set(settings::kSmbAutoServersSwitchValue, kit::Value("NO"));
    Home::set(settings::kNfsAutoServersSwitchValue, kit::Value("NO"));
    home.updateSMBServers();
    home.updateSocketSMBServers();
    home.updateNFSServers();
    EXPECT_THAT(h.rowTitles(0), ElementsAre("[FTP] Camera FTP", "[FTP] Camera FTP", "[AFP] Mac Mini", "[AFP] Mac Mini"));
    Home::set(settings::kSmbAutoServersSwitchValue, kit::Value("YES"));
    Home::set(settings::kNfsAutoServersSwitchValue, kit::Value("YES"));

    // An SMB server that stops being announced goes.
    smb->unpublish();
    EXPECT_TRUE(h.driver().runUntil(
        [&] {
            auto rows = h.rowTitles(0);
            return std::find(rows.begin(), rows.end(), "[SMB] Family Share") == rows.end();
        },
        20));
}

TEST(HomeServers, ABonjourSMBServerAsksOnceThenRemembersItsHost) {
    Home h;
    qvtest::AvahiDaemon avahi;
    ASSERT_EQ(avahi.error(), "");
    auto smb = avahi.publish("Family Share", "_smb._tcp", 445);
    h.launch();
    ASSERT_TRUE(h.driver().runUntil([&] { return h.rows(0) == 1; }, 20));

    h.driver().tapRow({0, 0}, &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.driver().alert() != nullptr; }, 20));
    auto prompt = h.driver().alert();
    EXPECT_EQ(prompt->textFieldAtIndex(0)->placeholder(), "User Name");
    h.driver().typeText(*prompt->textFieldAtIndex(0), "ann");
    h.driver().typeText(*prompt->textFieldAtIndex(1), "pw");
    h.driver().pressAlertButton("Connect");
    auto* list = h.topAs<ListSMBFileViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentDirString(), "smb://ann:pw@127.0.0.1");
    auto login = Home::get("SMBHostLogins")["qvtest.local."];
    EXPECT_EQ(login["userName"].str(), "ann");
    EXPECT_EQ(login["passwd"].str(), "") << "the password is in the keychain";
    dismissBrowser(h);

    h.driver().tapRow({0, 0}, &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.topAs<ListSMBFileViewController>() != nullptr; }, 20));
    EXPECT_EQ(h.topAs<ListSMBFileViewController>()->currentDirString(), "smb://ann:pw@127.0.0.1");
    EXPECT_FALSE(h.driver().alert() && h.driver().alert()->alertViewStyle() == kit::AlertViewStyle::LoginAndPasswordInput);
    dismissBrowser(h);
}

TEST(HomeServers, BonjourNFSOpensAtOnceAndAFPAsksUntilItKnowsALogin) {
    Home h;
    qvtest::AvahiDaemon avahi;
    ASSERT_EQ(avahi.error(), "");
    auto nfs = avahi.publish("Exports", "_nfs._tcp", 2049);
    auto afp = avahi.publish("Mac Mini", "_afpovertcp._tcp", 548);
    auto& home = h.launch();
    ASSERT_TRUE(h.driver().runUntil(
        [&] {
            home.updateAFPServers();
            return h.rows(0) == 2;
        },
        20));
    h.driver().tapRowTitled("[NFS] Exports", &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.topAs<ListNFSFileViewController>() != nullptr; }, 20));
    EXPECT_EQ(h.topAs<ListNFSFileViewController>()->currentDirString(), "nfs://127.0.0.1");
    EXPECT_TRUE(h.topAs<ListNFSFileViewController>()->isServerClass());
    dismissBrowser(h);

    h.driver().tapRowTitled("[AFP] Mac Mini", &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.driver().alert() != nullptr; }, 20));
    auto prompt = h.driver().alert();
    h.driver().typeText(*prompt->textFieldAtIndex(0), "mac");
    h.driver().typeText(*prompt->textFieldAtIndex(1), "intosh");
    h.driver().pressAlertButton("Connect");
    auto* afpList = h.topAs<ListAFPFileViewController>();
    ASSERT_NE(afpList, nullptr);
    EXPECT_EQ(afpList->currentDirString(), "afp://mac:intosh@127.0.0.1");
    EXPECT_EQ(Home::get("afpAutoServer")["127.0.0.1"][1].str(), "mac");
    dismissBrowser(h);
    h.driver().tapRowTitled("[AFP] Mac Mini", &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.topAs<ListAFPFileViewController>() != nullptr; }, 20));
    dismissBrowser(h);
}

// A saved FTP server opens at the location its address and port make, with its encoding.
TEST(HomeServers, SavedFTPServersOpenAtTheirLocations) {
    struct Case {
        kit::Value entry;
        std::string row, url, realPath, encoding;
    };
    const std::vector<Case> cases{
        {items({"localhost", "u", "p", "", "UTF-8"}), "[FTP] localhost", "localhost/", "localhost/", "UTF-8"},
        {items({"localhost", "u", "p", "2121", "ISO-8859-1"}), "[FTP] localhost", "localhost:2121/", "localhost:2121/",
         "ISO-8859-1"},
        {items({"localhost/pub/music", "u", "p", "2121", "GBK", "Music"}), "[FTP] Music", "localhost:2121/pub/music/",
         "localhost:2121/", "GBK"},
        {items({"localhost/pub", "u", "p", ""}), "[FTP] localhost/pub", "localhost/pub/", "localhost/pub/", "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Home h;
        Home::set("ftpServer", kit::Value::dictionary({{"site", c.entry}}));
        h.launch();
        ASSERT_THAT(h.rowTitles(0), ElementsAre(c.row));
        h.driver().tapRow({0, 0}, &h.table());
        auto* list = h.topAs<listViewController>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->title(), "Share Folders");
        EXPECT_EQ(list->urlString(), c.url);
        EXPECT_EQ(list->realPathString(), c.realPath);
        EXPECT_EQ(list->passiveModeString(), c.entry[std::size_t(0)].str());
        EXPECT_EQ(list->userName(), "u");
        EXPECT_EQ(list->passWord(), "p");
        EXPECT_EQ(list->ftpEncodingString(), c.encoding);
        // Shown, it has begun its listing (of a loopback address: nothing leaves the machine).
        EXPECT_FALSE(list->isPushToView());
        EXPECT_TRUE(list->isListCompleted());
        dismissBrowser(h);
    }
}

// A probed FTP server without a login asks: "As Guest" opens with the typed texts and keeps
// nothing, "Connect" keeps them, after which it opens at once.
TEST(HomeServers, AProbedFTPServerAsksForALoginUntilOneIsKept) {
    Home h;
    Home::set("FTPAutoFindServer",
              kit::Value::dictionary({{"127.0.0.21", items({"camera", "127.0.0.21", "", "", "21", "UTF-8"})}}));
    h.launch();
    kit::NotificationCenter::defaultCenter().postNotificationName("ftpAutoServersSwitchValueChanged");
    ASSERT_THAT(h.rowTitles(0), ElementsAre("[FTP] camera"));
    auto login = [&](const std::string& button) {
        h.driver().tapRow({0, 0}, &h.table());
        auto prompt = h.driver().alert();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->alertViewStyle(), kit::AlertViewStyle::LoginAndPasswordInput);
        h.driver().typeText(*prompt->textFieldAtIndex(0), "ann");
        h.driver().typeText(*prompt->textFieldAtIndex(1), "pw");
        h.driver().pressAlertButton(button);
    };
    login("As Guest");
    auto* list = h.topAs<listViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->urlString(), "127.0.0.21/");
    EXPECT_EQ(list->userName(), "ann");
    EXPECT_EQ(list->passiveModeString(), "YES");
    EXPECT_EQ(Home::get("FTPAutoFindServer")["127.0.0.21"][2].str(), "");
    dismissBrowser(h);

    login("Connect");
    ASSERT_NE(h.topAs<listViewController>(), nullptr);
    auto stored = credentials::readItems("FTPAutoFindServer", 3)["127.0.0.21"];
    EXPECT_EQ(stored, items({"camera", "127.0.0.21", "ann", "pw", "21", "UTF-8"}));
    EXPECT_EQ(Home::get("FTPAutoFindServer")["127.0.0.21"][3].str(), "") << "the password is in the keychain";
    dismissBrowser(h);

    h.driver().tapRow({0, 0}, &h.table());
    EXPECT_FALSE(h.driver().alert() && h.driver().alert()->alertViewStyle() == kit::AlertViewStyle::LoginAndPasswordInput);
    list = h.topAs<listViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->passWord(), "pw");
    dismissBrowser(h);
}

// While the SMB download queue downloads, no SMB server opens.
TEST(HomeServers, NoSMBServerOpensWhileTheSMBQueueDownloads) {
    Home h;
    Home::set("informationArray", items({record("nas.lan")}));
    auto& home = h.launch();
    DownloadViewController::sharedInstance()->setIsDownloading(true);
    h.driver().tapRow({0, 0}, &h.table());
    auto alert = h.driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Warning");
    EXPECT_EQ(alert->message(), "Does not support cross directory download, when it's already downloading.");
    h.driver().pressAlertButton("OK");
    EXPECT_EQ(h.top(), &home);
    DownloadViewController::sharedInstance()->setIsDownloading(false);
    h.driver().tapRow({0, 0}, &h.table());
    EXPECT_NE(h.topAs<ListSMBFileViewController>(), nullptr);
    dismissBrowser(h);
}

// A Bonjour FTP service whose kept login has no user name asks; "Connect" keeps the login and
// opens at the kept entry's address and port.
TEST(HomeServers, ABonjourFTPServerWithoutAKeptUserNameAsks) {
    Home h;
    qvtest::AvahiDaemon avahi;
    ASSERT_EQ(avahi.error(), "");
    Home::set("ftpAutoServer", kit::Value::dictionary({{"127.0.0.1", items({"127.0.0.1", "", "", "2121", "GBK"})}}));
    auto ftp = avahi.publish("Camera FTP", "_ftp._tcp", 21);
    h.launch();
    ASSERT_TRUE(h.driver().runUntil([&] { return h.rows(0) >= 1; }, 20));
    ASSERT_EQ(h.rowTitles(0)[0], "[FTP] Camera FTP");

    h.driver().tapRow({0, 0}, &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.driver().alert() != nullptr; }, 20));
    auto prompt = h.driver().alert();
    EXPECT_EQ(prompt->alertViewStyle(), kit::AlertViewStyle::LoginAndPasswordInput);
    h.driver().typeText(*prompt->textFieldAtIndex(0), "cam");
    h.driver().typeText(*prompt->textFieldAtIndex(1), "era");
    h.driver().pressAlertButton("Connect");
    auto* list = h.topAs<listViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->userName(), "cam");
    EXPECT_EQ(list->passWord(), "era");
    EXPECT_EQ(list->passiveModeString(), "YES");
    // The prompt's answer is kept with the default port and encoding, and the list opens there.
    EXPECT_EQ(credentials::readItems("ftpAutoServer", 2)["127.0.0.1"],
              items({"127.0.0.1", "cam", "era", "21", "UTF-8"}));
    EXPECT_EQ(list->urlString(), "127.0.0.1:21/");
    EXPECT_EQ(list->ftpEncodingString(), "UTF-8");
    dismissBrowser(h);

    // Kept now: the next tap opens without asking.
    h.driver().tapRow({0, 0}, &h.table());
    ASSERT_TRUE(h.driver().runUntil([&] { return h.topAs<listViewController>() != nullptr; }, 20));
    EXPECT_EQ(h.topAs<listViewController>()->userName(), "cam");
    dismissBrowser(h);
}

// UPnP servers: the hand-entered ones under "uPnPServersSwitchValue", the discovered ones under
// "uPnPAutoServersSwitchValue", one row per friendly name in name order; a tap opens the server's
// root container.
TEST(HomeServers, UPnPServersShowOncePerNameAndOpenAtTheirRoot) {
    Home h;
    auto& home = h.launch();
    auto device = [](std::string name, std::string udn) {
        return std::make_shared<UPnPDevice>(UPnPDevice{std::move(name), std::move(udn)});
    };
    auto* list = RootViewController::sharedInstance();
    list->addedDeviceArray = {device("nas media", "uuid:1")};
    list->deviceArray = {device("Living Room", "uuid:2"), device("nas media", "uuid:3"), device("attic", "uuid:4")};
    struct Case {
        const char* added;
        const char* found;
        std::vector<std::string> rows;
    };
    for (const auto& c : {Case{"YES", "YES", {"[UPnP] attic", "[UPnP] Living Room", "[UPnP] nas media"}},
                          Case{"YES", "NO", {"[UPnP] nas media"}},
                          Case{"NO", "YES", {"[UPnP] attic", "[UPnP] Living Room", "[UPnP] nas media"}},
                          Case{"NO", "NO", {}}}) {
        SCOPED_TRACE(std::string(c.added) + " " + c.found);
        Home::set(settings::kUPnPServersSwitchValue, kit::Value(c.added));
        Home::set(settings::kUPnPAutoServersSwitchValue, kit::Value(c.found));
        home.updateUPnPServers();
        EXPECT_EQ(h.rowTitles(0), c.rows);
    }
    Home::set(settings::kUPnPServersSwitchValue, kit::Value("YES"));
    Home::set(settings::kUPnPAutoServersSwitchValue, kit::Value("YES"));
    home.updateUPnPServers();
    h.driver().tapRowTitled("[UPnP] Living Room", &h.table());
    auto* container = h.topAs<ListUPNPFileViewController>();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->deviceObject()->udn, "uuid:2");
    EXPECT_EQ(container->objectID(), "0");
    EXPECT_EQ(container->startIndex(), 0);
    EXPECT_EQ(container->mediaBrowser(), list->mediaBrowser());
    dismissBrowser(h);
}

// A saved WebDAV server opens its browser built from its record: "http://" added when the
// address names no scheme (and kept in the record), the login in the root URL text it holds in
// memory, as typed for its session; a saved NFS server opens its exports. (The addresses are on
// loopback, where nothing answers: the browsers' listings go nowhere else.)
TEST(HomeServers, SavedWebDAVAndNFSServersOpenFromTheirRecords) {
    Home h;
    Home::set("WebDAVInformationArray", items({record("https://127.0.0.1:1/files", "", "ann", "pw"),
                                               record("127.0.0.1:1/dav", "Box", "bob", "se@cret")}));
    Home::set("NFSinformationArray", items({kit::Value::dictionary({{"serverAddress", "nfs.lan"}})}));
    h.launch();
    ASSERT_THAT(h.rowTitles(0), ElementsAre("[WebDAV] Box", "[WebDAV] https://127.0.0.1:1/files", "[NFS] nfs.lan"));
    for (auto [row, url, user] : {std::tuple{0, "http://bob:se%40cret@127.0.0.1:1/dav", "bob"},
                                  std::tuple{1, "https://ann:pw@127.0.0.1:1/files", "ann"}}) {
        h.driver().tapRow({0, row}, &h.table());
        auto* dav = h.topAs<WebDAVClientViewController>();
        ASSERT_NE(dav, nullptr);
        EXPECT_EQ(dav->rootURLString(), url) << "the password comes back from the keychain";
        ASSERT_TRUE(dav->davSession());
        ASSERT_TRUE(dav->davSession()->login());
        EXPECT_EQ(dav->davSession()->login()->user, user);
        EXPECT_EQ(dav->davSession()->rootURL().find('@'), std::string::npos);
        h.driver().navigationController()->popToRootViewControllerAnimated(false);
        h.driver().settle();
    }
    auto saved = credentials::readRecords("WebDAVInformationArray");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["serverAddress"].str(), "http://127.0.0.1:1/dav");
    EXPECT_EQ(saved[1]["passwd"].str(), "se@cret");
    EXPECT_EQ(kit::UserDefaults::standardUserDefaults().objectForKey("WebDAVInformationArray")[1]["passwd"].str(), "");
    h.driver().tapRowTitled("[NFS] nfs.lan", &h.table());
    auto* nfs = h.topAs<ListNFSFileViewController>();
    ASSERT_NE(nfs, nullptr);
    EXPECT_EQ(nfs->serverString(), "nfs.lan");
    EXPECT_EQ(nfs->currentDirString(), "nfs://nfs.lan");
    EXPECT_TRUE(nfs->isServerClass());
    dismissBrowser(h);
}
