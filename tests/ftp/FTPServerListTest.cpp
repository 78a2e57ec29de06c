// The FTP server list and its form: saved servers (titles, aliases, old entries, the hand-over to
// the folder screen), adding, editing and deleting with passwords in the keychain and the
// passive-mode choice kept apart; the port-21 scan of 127.0.0.x with a fake NetBIOS responder, the
// login prompt of a scanned server; Bonjour-found servers with a private avahi-daemon.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/ftp/FTPServerAccess.h"
#include "app/ftp/ftpServerPathViewController.h"
#include "app/ftp/listViewController.h"
#include "app/ftp/newDownloadTaskViewController.h"
#include "app/settings/ServerCredentials.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "tests/support/AvahiDaemon.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

using List = ftpServerPathViewController;
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
kit::Value items(std::initializer_list<kit::Value> values) { return kit::Value::array(values); }

// A NetBIOS name service on a UDP port of 127.0.0.1 answering node-status requests with one name
// (15 characters padded with blanks, then the suffix byte), until the object goes.
class FakeNetBIOSResponder {
public:
    explicit FakeNetBIOSResponder(std::string name) : nameText(std::move(name)) {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        boundPort = ntohs(sa.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~FakeNetBIOSResponder() {
        stopping = true;
        worker.join();
        ::close(fd);
    }
    int port() const { return boundPort; }
    int requests() const { return asked.load(); }

private:
    void serve() {
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            auto n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n != 50) continue;
            ++asked;
            // Header (answer), the question's encoded name, NBSTAT IN, TTL, length, one name.
            std::string reply(buffer, 2);
            reply += std::string("\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 10);
            reply += std::string(buffer + 12, 34);
            reply += std::string("\x00\x21\x00\x01\x00\x00\x00\x00\x00\x41\x01", 11);
            std::string padded = nameText;
            padded.resize(15, ' ');
            reply += padded + std::string("\x20\x04\x00", 3);
            reply += std::string(6 + 40, '\0');
            ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    std::string nameText;
    int fd = -1, boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> asked{0};
    std::thread worker;
};

class FTPServerListTest : public ::testing::Test {
protected:
    std::shared_ptr<List> showList() {
        list = std::make_shared<List>();
        nav = env.show(list);
        env.driver().settle();
        return list;
    }
    std::vector<std::string> rows(int section) {
        std::vector<std::string> out;
        for (int i = 0; i < list->tableViewNumberOfRowsInSection(*list->tableView(), section); ++i)
            out.push_back(list->rowText(section, i));
        return out;
    }
    template <class T>
    T* top() {
        return dynamic_cast<T*>(nav->topViewController().get());
    }
    void back() {
        nav->popToViewController(list.get(), false);
        env.driver().settle();
    }

    qvtest::UIEnvironment env{"phone", false};
    std::shared_ptr<List> list;
    std::shared_ptr<kit::NavigationController> nav;
};

}  // namespace

TEST_F(FTPServerListTest, SavedServersByTitleOpenAtTheirLocations) {
    defaults().setObject(List::kFtpServer,
                         kit::Value::dictionary({
                             {"zeta.lan", items({"zeta.lan", "", "", "", "UTF-8"})},
                             {"Music", items({"localhost/pub/music", "u", "pw", "2121", "GBK_95", "Music"})},
                             {"old", items({"localhost/pub", "u", "pw", ""})},
                             {"older", items({"127.0.0.1", "", "", "21", "Alias Of Old"})},
                         }));
    showList();
    EXPECT_EQ(list->title(), "FTP Servers");
    EXPECT_EQ(rows(0), (std::vector<std::string>{"Music", "old", "older", "zeta.lan"}));
    EXPECT_TRUE(rows(1).empty());
    EXPECT_TRUE(rows(2).empty());
    // Passwords left in the settings store move to the keychain when read.
    EXPECT_EQ(defaults().dictionaryForKey(List::kFtpServer)["Music"][std::size_t(2)].str(), "");
    EXPECT_EQ(credentials::readItems(List::kFtpServer, 2)["Music"][std::size_t(2)].str(), "pw");

    struct Case {
        int row;
        std::string url, realPath, passiveKey, encoding, user, pass;
    };
    const Case cases[] = {
        {0, "localhost:2121/pub/music/", "localhost:2121/", "localhost/pub/music", "GBK_95", "u", "pw"},
        {1, "localhost/pub/", "localhost/pub/", "localhost/pub", "UTF-8", "u", "pw"},
        {2, "127.0.0.1:21/", "127.0.0.1:21/", "127.0.0.1", "UTF-8", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        env.driver().tapRow({0, c.row}, list->tableView().get());
        auto* b = top<listViewController>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->title(), "Share Folders");
        EXPECT_EQ(b->urlString(), c.url);
        EXPECT_EQ(b->realPathString(), c.realPath);
        EXPECT_EQ(b->passiveModeString(), c.passiveKey);
        EXPECT_EQ(b->ftpEncodingString(), c.encoding);
        EXPECT_EQ(b->userName(), c.user);
        EXPECT_EQ(b->passWord(), c.pass);
        back();
    }
}

TEST_F(FTPServerListTest, TheFormAddsEditsAndDeletesWithPasswordsInTheKeychain) {
    showList();
    auto& d = env.driver();
    // An empty address is refused.
    list->addNewTask();
    d.settle();
    auto* form = top<newDownloadTaskViewController>();
    ASSERT_NE(form, nullptr);
    form->saveServer();
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->message(), "Please check out the input information!");
    d.pressAlertButton("OK");

    // A new server with an alias, a login, a port and an encoding, in active mode.
    d.typeText(*form->serverFilePath, "nas.lan/video");
    d.typeText(*form->Aliases, "Films");
    d.typeText(*form->ftpUser, "bob@home");
    d.typeText(*form->ftpPass, "se:cret");
    d.typeText(*form->ftpPort, "x21");
    // The encoding list checks the shown name; going back keeps it, a tap takes another and
    // leaves what was typed.
    d.tapButton("UTF-8");
    d.settle();
    EXPECT_EQ(d.title(), "Encoding");
    EXPECT_EQ(d.visibleRowTexts().size() > 0, true);
    d.tapBackButton();
    d.settle();
    ASSERT_EQ(top<newDownloadTaskViewController>(), form);
    EXPECT_EQ(form->encodingTitle(), "UTF-8");
    d.tapButton("UTF-8");
    d.settle();
    d.tapRowTitled("Big5");
    d.settle();
    ASSERT_EQ(top<newDownloadTaskViewController>(), form);
    EXPECT_EQ(form->encodingTitle(), "Big5");
    EXPECT_EQ(form->serverFilePath->text(), "nas.lan/video");
    d.setSwitch(*form->passiveMode, false);
    form->saveServer();
    d.settle();
    EXPECT_EQ(top<List>(), list.get());
    auto stored = defaults().dictionaryForKey(List::kFtpServer);
    EXPECT_EQ(stored["Films"], items({"nas.lan/video", "bob@home", "", "x21", "Big5", "Films"}));
    EXPECT_EQ(credentials::readItems(List::kFtpServer, 2)["Films"][std::size_t(2)].str(), "se:cret");
    EXPECT_FALSE(ftp::isPassive("nas.lan/video"));
    EXPECT_EQ(rows(0), std::vector<std::string>{"Films"});

    // A password without a user name is dropped.
    list->addNewTask();
    d.settle();
    EXPECT_EQ(form->serverFilePath->text(), "");
    EXPECT_EQ(form->encodingTitle(), "UTF-8");
    EXPECT_TRUE(form->passiveMode->isOn());
    d.typeText(*form->serverFilePath, "anon.lan");
    d.typeText(*form->ftpPass, "ignored");
    form->saveServer();
    d.settle();
    EXPECT_EQ(defaults().dictionaryForKey(List::kFtpServer)["anon.lan"], items({"anon.lan", "", "", "", "UTF-8"}));
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, credentials::account(List::kFtpServer, "anon.lan")));

    // Editing: the form shows the entry; a new alias moves the entry and its password.
    d.tapAccessory({0, 0}, list->tableView().get());
    d.settle();
    ASSERT_EQ(top<newDownloadTaskViewController>(), form);
    EXPECT_EQ(form->serverFilePath->text(), "anon.lan");
    back();
    d.tapAccessory({0, 1}, list->tableView().get());
    d.settle();
    EXPECT_EQ(form->serverFilePath->text(), "nas.lan/video");
    EXPECT_EQ(form->ftpPass->text(), "se:cret");
    EXPECT_EQ(form->encodingTitle(), "Big5");
    EXPECT_FALSE(form->passiveMode->isOn());
    d.clearText(*form->Aliases);
    d.typeText(*form->Aliases, "Movies");
    form->saveServer();
    d.settle();
    stored = defaults().dictionaryForKey(List::kFtpServer);
    EXPECT_FALSE(stored.contains("Films"));
    EXPECT_EQ(stored["Movies"][std::size_t(5)].str(), "Movies");
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, credentials::account(List::kFtpServer, "Films")));
    EXPECT_EQ(credentials::readItems(List::kFtpServer, 2)["Movies"][std::size_t(2)].str(), "se:cret");

    // Deleting removes the entry and its password; the passive choice stays for the address.
    d.swipeDeleteRow({0, 1}, list->tableView().get());
    d.settle();
    EXPECT_EQ(rows(0), std::vector<std::string>{"anon.lan"});
    EXPECT_FALSE(defaults().dictionaryForKey(List::kFtpServer).contains("Movies"));
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, credentials::account(List::kFtpServer, "Movies")));
    EXPECT_FALSE(ftp::isPassive("nas.lan/video"));
}

TEST_F(FTPServerListTest, TheScanListsFTPHostsByNetBIOSNameOrAddressAndAsksForTheirLogin) {
    qvtest::TempDir root;
    qvtest::PyFtpServer server(root.path(), "carol", "pa:ss@", 0, true);
    ASSERT_NE(server.port(), 0) << server.error();
    FakeNetBIOSResponder names("QVFTPBOX");
    kit::net::WifiInterface::configure("lo");
    showList();
    // A scanned login and a stale entry from an earlier scan are dropped by the next one.
    credentials::writeItem(List::kFTPAutoFindServer, "127.0.0.9", items({"OLD", "127.0.0.9", "u", "p", "21", "UTF-8"}), 3);
    list->setScanPorts(server.port(), names.port());
    list->setScanDelays(3, 6);
    list->refreshTableView();
    EXPECT_TRUE(list->isScanning());
    list->refreshTableView();  // no second scan while one runs
    env.driver().runUntil([&] { return !list->isScanning(); }, 30);
    EXPECT_FALSE(list->isScanning());
    // 127.0.0.1 answered on the port and is named without its suffix byte and blanks.
    EXPECT_EQ(list->scannedAddresses(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(rows(2), std::vector<std::string>{"QVFTPBOX"});
    EXPECT_GE(names.requests(), 1);
    auto found = defaults().dictionaryForKey(List::kFTPAutoFindServer);
    EXPECT_EQ(found.dict().size(), 1u);
    EXPECT_EQ(found["127.0.0.1"], items({"QVFTPBOX", "127.0.0.1", "", "", std::to_string(server.port()), "UTF-8"}));
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, credentials::account(List::kFTPAutoFindServer, "127.0.0.9")));

    // Without a login it asks; "Connect" keeps the login in the keychain and opens the server.
    auto& d = env.driver();
    d.tapRow({2, 0}, list->tableView().get());
    auto alert = d.alert();
    ASSERT_NE(alert, nullptr);
    d.typeText(*alert->textFieldAtIndex(0), "carol");
    d.typeText(*alert->textFieldAtIndex(1), "pa:ss@");
    d.pressAlertButton("Connect");
    d.settle();
    auto* b = top<listViewController>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->userName(), "carol");
    EXPECT_EQ(b->passWord(), "pa:ss@");
    EXPECT_EQ(b->passiveModeString(), "YES");
    d.runUntil([&] { return !b->isListing(); }, 60);
    EXPECT_EQ(b->statusText(), "List succeeded");
    back();
    auto kept = defaults().dictionaryForKey(List::kFTPAutoFindServer)["127.0.0.1"];
    EXPECT_EQ(kept, items({"QVFTPBOX", "127.0.0.1", "carol", "", std::to_string(server.port()), "UTF-8"}));
    EXPECT_EQ(credentials::readItems(List::kFTPAutoFindServer, 3)["127.0.0.1"][std::size_t(3)].str(), "pa:ss@");

    // A host that answers without a NetBIOS name (nothing answers on that port) is listed under
    // its address, in a process that never learnt its name.
    showList();
    list->setScanPorts(server.port(), 9);
    list->setScanDelays(3, 4);
    list->refreshTableView();
    env.driver().runUntil([&] { return !list->isScanning(); }, 30);
    EXPECT_EQ(list->scannedAddresses(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(rows(2), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(defaults().dictionaryForKey(List::kFTPAutoFindServer)["127.0.0.1"][std::size_t(2)].str(), "");
}

TEST_F(FTPServerListTest, BonjourFoundServersResolveAskAndAreLeftOutOfTheScan) {
    qvtest::AvahiDaemon avahi;
    if (!avahi.error().empty()) GTEST_SKIP() << avahi.error();
    qvtest::TempDir root;
    qvtest::PyFtpServer server(root.path(), "dave", "pw", 0, true);
    ASSERT_NE(server.port(), 0) << server.error();
    auto published = avahi.publish("Attic FTP", "_ftp._tcp", server.port(), {"path=/"});
    ASSERT_TRUE(published && published->established());
    kit::net::WifiInterface::configure("lo");
    showList();
    auto& d = env.driver();
    d.runUntil([&] { return rows(1).size() == 1; }, 30);
    ASSERT_EQ(rows(1), std::vector<std::string>{"Attic FTP"});

    // Without a kept login a tap asks; "As Guest" opens it anonymously and keeps nothing.
    d.tapRow({1, 0}, list->tableView().get());
    d.runUntil([&] { return d.alert() != nullptr; }, 30);
    ASSERT_NE(d.alert(), nullptr);
    d.pressAlertButton("As Guest");
    d.settle();
    auto* b = top<listViewController>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->urlString(), "127.0.0.1/");
    EXPECT_EQ(b->userName(), "");
    back();
    EXPECT_FALSE(defaults().dictionaryForKey(List::kFtpAutoServer).contains("127.0.0.1"));

    // "Connect" keeps the login: the next tap opens at once.
    d.tapRow({1, 0}, list->tableView().get());
    d.runUntil([&] { return d.alert() != nullptr; }, 30);
    ASSERT_NE(d.alert(), nullptr);
    d.typeText(*d.alert()->textFieldAtIndex(0), "dave");
    d.typeText(*d.alert()->textFieldAtIndex(1), "pw");
    d.pressAlertButton("Connect");
    d.settle();
    back();
    EXPECT_EQ(defaults().dictionaryForKey(List::kFtpAutoServer)["127.0.0.1"], items({"127.0.0.1", "dave", "", "21", "UTF-8"}));
    d.tapRow({1, 0}, list->tableView().get());
    d.runUntil([&] { return top<listViewController>() != nullptr; }, 30);
    ASSERT_NE(top<listViewController>(), nullptr);
    EXPECT_EQ(top<listViewController>()->passWord(), "pw");
    back();

    // The scan leaves the Bonjour host to the Bonjour section.
    list->setScanPorts(server.port(), 9);
    list->setScanDelays(3, 4);
    list->refreshTableView();
    d.runUntil([&] { return !list->isScanning(); }, 30);
    EXPECT_TRUE(list->scannedAddresses().empty());
}
