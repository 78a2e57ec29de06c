// The SMB server list, the saved-server form and the discovery of SMB servers: saved records and
// their keychain passwords, per-host logins in their own store, Bonjour in a private
// avahi-daemon, NetBIOS names from nmbd inside a network namespace of the test's own.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>

#include "app/settings/ServerCredentials.h"
#include "app/smb/AddServerViewController.h"
#include "app/smb/ListSMBFileViewController.h"
#include "app/smb/ListServerViewController.h"
#include "app/smb/SMBAutoFindViewController.h"
#include "app/smb/socketSMBAutoFindViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/DriveScript.h"
#include "kit/net/NetBIOSNodeStatus.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "tests/support/AvahiDaemon.h"
#include "tests/support/SambaServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::string storedText() {
    auto path = kit::UserDefaults::standardUserDefaults().filePath();
    return qvtest::readFile(path);
}

}  // namespace

TEST(SavedServerForm, SavesRecordsWithPasswordsInTheKeychainAndMovesAnIdenticalOneToTheEnd) {
    qvtest::UIEnvironment env("phone");
    auto list = ListServerViewController::shared();
    env.show(list);
    auto& d = env.driver();
    auto add = [&](const std::string& address, const std::string& alias, const std::string& user, const std::string& pass) {
        list->addServer();
        d.settle();
        auto* form = d.screen<AddServerViewController>();
        ASSERT_TRUE(form);
        d.typeText(*form->serverAddressField, address);
        if (!alias.empty()) d.typeText(*form->aliasField, alias);
        d.typeText(*form->userNameField, user);
        d.typeText(*form->passwdField, pass);
        form->saveServerAddress();
        d.settle();
    };
    add("10.0.0.5/share", "", "bob", "pw one");
    add("10.0.0.4", "Nas", "amy", "pw two");
    add("10.0.0.5/share", "", "bob", "pw one");
    auto records = credentials::readRecords("informationArray");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["ServerNameString"].str(), "Nas");
    EXPECT_EQ(records[0]["Alias"].str(), "Nas");
    EXPECT_EQ(records[1]["ServerNameString"].str(), "10.0.0.5/share");
    EXPECT_FALSE(records[1].contains("Alias"));
    EXPECT_FALSE(records[1].contains("workgroup"));
    EXPECT_EQ(records[1]["passwd"].str(), "pw one");
    defaults().synchronize();
    EXPECT_EQ(storedText().find("pw one"), std::string::npos);
    // Shown sorted by address, with the alias when there is one.
    d.settle();
    EXPECT_EQ(d.visibleRowTexts().size(), 2u);

    // The detail button opens the record in the form; an edit keeps its place in the list.
    std::string error;
    auto edit = kit::testing::DriveScript::parse("detail Nas[Samba]\n", error);
    ASSERT_TRUE(edit) << error;
    ASSERT_FALSE(edit->run(d, {}));
    d.settle();
    auto* editing = d.screen<AddServerViewController>();
    ASSERT_TRUE(editing);
    EXPECT_EQ(editing->serverAddressField->text(), "10.0.0.4");
    EXPECT_EQ(editing->passwdField->text(), "pw two");
    d.clearText(*editing->userNameField);
    d.typeText(*editing->userNameField, "amelia");
    editing->saveServerAddress();
    d.settle();
    records = credentials::readRecords("informationArray");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["userName"].str(), "amelia");
    EXPECT_EQ(records[0]["passwd"].str(), "pw two");
    EXPECT_EQ(records[1]["serverAddress"].str(), "10.0.0.5/share");

    // Saving with no address says so and stores nothing.
    list->addServer();
    d.settle();
    auto* form = d.screen<AddServerViewController>();
    ASSERT_TRUE(form);
    form->saveServerAddress();
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "Please check out the input information!");
}

TEST(SavedServerForm, FieldsLeftEmptyAreStoredAsBlanksAndShownEmptyAgain) {
    qvtest::UIEnvironment env("phone");
    auto list = ListServerViewController::shared();
    env.show(list);
    auto& d = env.driver();
    list->addServer();
    d.settle();
    auto* form = d.screen<AddServerViewController>();
    ASSERT_TRUE(form);
    d.typeText(*form->serverAddressField, "10.0.0.7");
    form->saveServerAddress();
    d.settle();
    auto records = credentials::readRecords("informationArray");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["userName"].str(), " ");
    EXPECT_EQ(records[0]["passwd"].str(), " ");
    d.tapAccessory({0, 0});
    auto* editing = d.screen<AddServerViewController>();
    ASSERT_TRUE(editing);
    EXPECT_EQ(editing->userNameField->text(), "");
    EXPECT_EQ(editing->passwdField->text(), "");
    editing->saveServerAddress();
    d.settle();
    EXPECT_EQ(credentials::readRecords("informationArray"), records);
}

TEST(SavedServerForm, ASavedAddressWithShareAndFolderOpensThatFolderWithTheEscapedLogin) {
    qvtest::UIEnvironment env("tablet");
    credentials::writeRecords("informationArray",
                              kit::Value::array({kit::Value::dictionary({{"serverAddress", "127.0.0.9/my share/a#b"},
                                                                         {"userName", "a@b"},
                                                                         {"passwd", ""},
                                                                         {"ServerNameString", "x"}})}));
    auto list = ListServerViewController::shared();
    env.show(list);
    env.driver().tapRow({0, 0});
    auto* browser = env.driver().screen<ListSMBFileViewController>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->currentDirString(), "smb://a%40b:@127.0.0.9/my%20share/a%23b");
    // Nothing serves SMB there: it says so. The same row again returns to the same browser.
    ASSERT_TRUE(env.driver().runUntil([&] { return browser->isDone() && env.driver().alert(); }, 30));
    env.driver().pressAlertButton("OK");
    env.driver().tapBackButton();
    env.driver().tapRow({0, 0});
    EXPECT_EQ(env.driver().screen<ListSMBFileViewController>(), browser);
}

TEST(HostLogins, LiveInTheirOwnStoreSoAHostNamedLikeASettingOverwritesNothing) {
    qvtest::TestHome home;
    defaults().setObject("AVPlayer", kit::Value("YES"));
    credentials::writeHostLogin("AVPlayer", kit::Value::dictionary({{"serverAddress", "10.0.0.3"},
                                                                   {"userName", "u"},
                                                                   {"passwd", "secret pw"}}));
    EXPECT_EQ(defaults().stringForKey("AVPlayer"), "YES");
    auto login = credentials::readHostLogin("AVPlayer");
    EXPECT_EQ(login["passwd"].str(), "secret pw");
    defaults().synchronize();
    EXPECT_EQ(storedText().find("secret pw"), std::string::npos);
    credentials::removeHostLogin("AVPlayer");
    EXPECT_TRUE(credentials::readHostLogin("AVPlayer").isNull());
    EXPECT_EQ(defaults().stringForKey("AVPlayer"), "YES");
}

TEST(NetBIOSFinder, AProbedHostWithoutLoginAsksAndConnectStoresTheLoginInTheKeychain) {
    qvtest::UIEnvironment env("phone");
    socketSMBAutoFindViewController::sharedInstance()->addAutoFindSMBServer(std::string("10.9.9.9"));
    auto list = ListServerViewController::shared();
    env.show(list);
    auto& d = env.driver();
    ASSERT_EQ(list->SMBServerKeys(), std::vector<std::string>{"10.9.9.9"});
    d.tapRow({2, 0});
    ASSERT_TRUE(d.alert());
    d.typeText(*d.alert()->textFieldAtIndex(0), "carl");
    d.typeText(*d.alert()->textFieldAtIndex(1), "socket pw");
    d.pressAlertButton("Connect");
    auto* browser = d.screen<ListSMBFileViewController>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->currentDirString(), "smb://carl:socket%20pw@10.9.9.9");
    auto stored = defaults().dictionaryForKey("SMBSocketServer");
    EXPECT_EQ(stored["10.9.9.9"][2].str(), "carl");
    EXPECT_EQ(stored["10.9.9.9"][3].str(), "");
    EXPECT_EQ(credentials::readItems("SMBSocketServer", 3)["10.9.9.9"][3].str(), "socket pw");
}

TEST(NetBIOSNodeStatusTest, RequestAndReplyLayout) {
    auto r = kit::net::NetBIOSNodeStatus::request();
    ASSERT_EQ(r.size(), 50u);
    EXPECT_EQ(r.substr(0, 12), std::string("\x00\x00\x00\x10\x00\x01\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(r.substr(12, 34), "\x20" "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" + std::string(1, '\0'));
    EXPECT_EQ(r.substr(46), std::string("\x00\x21\x00\x01", 4));
    std::string reply(200, '\0');
    reply.replace(57, 16, std::string("QVNAS          ") + '\0');
    EXPECT_EQ(kit::net::NetBIOSNodeStatus::firstName(reply), "QVNAS");
    reply.replace(57, 3, "\xff\xfe\xfd");
    EXPECT_FALSE(kit::net::NetBIOSNodeStatus::firstName(reply));
    EXPECT_FALSE(kit::net::NetBIOSNodeStatus::firstName(std::string(200, '\0')));
}

TEST(NetBIOSFinder, NamesTheHostsThatAnswerTheirNodeStatusQuery) {
    // nmbd answers on UDP 137: in a network namespace of this test's own.
    if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace can be made here (needs root)";
    // nmbd does not answer on lo: a veth pair inside the namespace, the server at 10.77.1.1.
    ASSERT_EQ(qvtest::run("ip link set lo up && ip link add qv0 type veth peer name qv1 && "
                          "ip addr add 10.77.1.1/24 dev qv0 && ip link set qv0 up && ip link set qv1 up"),
              0);
    qvtest::TempDir share;
    qvtest::SambaServer::Options o;
    o.shares = {{"s", share.path(), true}};
    o.netbiosName = "QVNAS";
    o.port = 445;
    o.interfaces = "qv0";
    o.address = "10.77.1.1";
    qvtest::SambaServer server(o);
    ASSERT_NE(server.port(), 0) << server.error();
    qvtest::UIEnvironment env("phone", false);
    auto* finder = socketSMBAutoFindViewController::sharedInstance();
    finder->addAutoFindSMBServer(std::string("10.77.1.1"));
    finder->addAutoFindSMBServer(std::string("10.77.1.9"));  // silent: no such host
    auto list = ListServerViewController::shared();
    env.show(list);
    // nmbd takes a moment to listen; the pass starts once it answers.
    bool answered = false;
    std::unique_ptr<kit::net::NetBIOSNodeStatus> probe;
    auto sent = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    ASSERT_TRUE(env.driver().runUntil(
        [&] {
            if (!answered && std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(500)) {
                probe = kit::net::NetBIOSNodeStatus::send("10.77.1.1", [&](auto name) { answered = name.has_value(); });
                sent = std::chrono::steady_clock::now();
            }
            return answered;
        },
        30));
    probe.reset();
    finder->DoneForSearchBySocket();
    ASSERT_TRUE(env.driver().runUntil([&] { return finder->replies().size() == 1; }, 30))
        << defaults().dictionaryForKey("SMBSocketServer").size() << " hosts, " << finder->replies().size() << " replies";
    ASSERT_TRUE(env.driver().runUntil(
        [&] { return defaults().dictionaryForKey("SMBSocketServer")["10.77.1.1"][0].str() == "QVNAS"; }, 30));
    EXPECT_EQ(defaults().dictionaryForKey("SMBSocketServer")["10.77.1.9"][0].str(), "");
    // The list shows the name once it is refreshed, the silent host by its address.
    ASSERT_TRUE(env.driver().runUntil(
        [&] {
            auto screen = env.driver().dumpScreen();
            return screen.find("row 0: \"QVNAS\"") != std::string::npos &&
                   screen.find("row 1: \"10.77.1.9\"") != std::string::npos;
        },
        30))
        << env.driver().dumpScreen();
}

TEST(BonjourDiscovery, AServicePublishedInThePrivateDaemonIsListedAndResolvedOnce) {
    qvtest::AvahiDaemon avahi;
    if (!avahi.error().empty()) GTEST_SKIP() << avahi.error();
    qvtest::UIEnvironment env("phone", false);
    auto publication = avahi.publish("Office NAS", "_smb._tcp", 445);
    ASSERT_TRUE(publication && publication->established());
    // The probe found the same host: it is listed once, as the Bonjour-found server.
    socketSMBAutoFindViewController::sharedInstance()->addAutoFindSMBServer(std::string("127.0.0.1"));
    auto list = ListServerViewController::shared();
    env.show(list);
    ASSERT_TRUE(env.driver().runUntil([&] { return list->findServerArray && !list->findServerArray->empty(); }, 30));
    EXPECT_EQ((*list->findServerArray)[0]->name(), "Office NAS");
    auto& resolved = SMBAutoFindViewController::sharedInstance()->SMBIPAddress;
    ASSERT_TRUE(env.driver().runUntil([&] { return !resolved.empty(); }, 30));
    EXPECT_EQ(resolved[0], "127.0.0.1");
    list->refresh();
    EXPECT_TRUE(list->SMBServerKeys().empty());
    // A tap resolves it and, without a stored login, asks for one.
    env.driver().tapRow({1, 0});
    ASSERT_TRUE(env.driver().runUntil([&] { return env.driver().alert() != nullptr; }, 30));
    env.driver().pressAlertButton("As Guest");
    auto* browser = env.driver().screen<ListSMBFileViewController>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->currentDirString(), "smb://:@127.0.0.1");
}
