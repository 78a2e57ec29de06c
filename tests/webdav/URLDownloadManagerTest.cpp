// The URL download manager against lighttpd on loopback: names chosen when queued, the order of
// failed entries, logins kept out of the settings store, resume after a relaunch, a server that
// ignores ranges, error statuses, hostile names, and its screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/shell/DocumentDirectory.h"
#include "app/web/DownloadTableViewController.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toast.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"
#include "tests/support/WebDAVServer.h"

namespace {

using Manager = DownloadTableViewController;
using State = remote::DownloadQueue::State;
using ::testing::ElementsAre;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

kit::Value entry(const std::string& url, const std::string& filename) {
    return kit::Value::dictionary({{"URL", url}, {"Filename", filename}});
}

std::vector<std::string> filenames(const kit::Value& list) {
    std::vector<std::string> out;
    for (const auto& v : list.arr()) out.push_back(v["Filename"].str() + (v["isFailed"].boolean() ? " (failed)" : ""));
    return out;
}

class URLDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        song = qvtest::randomBytes(300'001, 4);
        big = qvtest::randomBytes(1'200'000, 9);
        qvtest::writeFile(served / "song.mp3", song);
        qvtest::writeFile(served / "clip two.mp4", "clip");
        server = std::make_unique<qvtest::WebDAVServer>(served.path(), false, 200);
        ASSERT_NE(server->port(), 0) << server->error();
        qvtest::writeFile(served / "slow/big.bin", big);
        qvtest::writeFile(served / "slow/norange/big.bin", big);
        qvtest::writeFile(served / "basic/private.mp4", "basic private");
        qvtest::writeFile(served / "digest/private.mp4", "digest private");
        qvtest::writeFile(served / "hostile/file.mp4", "hostile");
    }
    void TearDown() override { Manager::discardSharedInstance(); }

    std::string folder() const { return DocumentDirectory::currentDocumentDirectory() + "/Download"; }
    std::string saved(const std::string& name) const { return qvtest::readFile(folder() + "/" + name); }
    std::uint64_t sizeOf(const std::string& path) const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    bool toastShown(const std::string& text) {
        return env.driver().find<kit::Toast>([&](kit::Toast& t) { return t.text() == text; }) != nullptr;
    }
    std::string url(const std::string& path) const { return server->url() + path; }

    qvtest::UIEnvironment env{"phone", false};
    qvtest::TempDir served;
    std::string song, big;
    std::unique_ptr<qvtest::WebDAVServer> server;
};

}  // namespace

TEST(URLDownloadNames, RequestURLsAndProgressTexts) {
    EXPECT_EQ(Manager::requestURLFor("http://a/b.mp4"), "http://a/b.mp4");
    EXPECT_EQ(Manager::requestURLFor("https://www.youtube.com/get?u=http://media.example/v.mp4&quality=hd&x=1"),
              "http://media.example/v.mp4");
    EXPECT_EQ(Manager::requestURLFor("https://www.youtube.com/watch?v=abc"), std::nullopt);
    EXPECT_EQ(Manager::onDiskName("a%20b.mp4"), "a b.mp4");
    EXPECT_EQ(Manager::onDiskName("50%25 off.mp4"), "50% off.mp4") << "escapes are removed once";
    EXPECT_EQ(Manager::onDiskName("..%2F..%2Fevil.sh"), "_._.._evil.sh");
    EXPECT_EQ(Manager::onDiskName(".."), "_");
    EXPECT_EQ(Manager::onDiskName("line%0Abreak.mp4"), "line_break.mp4");
    struct Case {
        double received, total, speed;
        const char* text;
    };
    for (auto c : {Case{0, 0, 0, "0.0/0.0 MB  0.0%  0.0KB/s"}, Case{512, 1024, 1.5, "0.5/1.0 KB  50.0%  1.5KB/s"},
                   Case{524288, 1048575, 0, "512.0/1024.0 KB  50.0%  0.0KB/s"},
                   Case{524288, 1048576, 2048, "0.5/1.0 MB  50.0%  2048.0KB/s"}})
        EXPECT_EQ(Manager::progressDetail(c.received, c.total, c.speed), c.text);
}

// Names are chosen when an entry is queued: a name whose file, partial file or queued entry exists
// is numbered; a URL already queued is refused, also for a folder's files.
TEST_F(URLDownloadTest, QueuedNamesAreFreeAndAURLIsQueuedOnce) {
    kit::FileManager::createDirectory(folder(), true);
    qvtest::writeFile(folder() + "/a.mp4", "older");
    qvtest::writeFile(folder() + "/2 a.mp4.VeltraneTempDownload", "partial of another");
    auto m = Manager::sharedInstance();
    m->setDirDownload(false);
    m->addDownloaddownItem(entry(url("/slow/big.bin"), "a.mp4"));
    m->addDownloaddownItem(entry(url("/slow/big.bin?second"), "a.mp4"));
    EXPECT_THAT(filenames(m->downloadingArray()), ElementsAre("3 a.mp4", "4 a.mp4"));
    ASSERT_TRUE(env.driver().runUntil([&] { return toastShown("Added to Downloading List"); }, 10));
    for (bool folderRun : {false, true}) {
        m->setDirDownload(folderRun);
        m->addDownloaddownItem(entry(url("/slow/big.bin"), "other.mp4"));
        EXPECT_EQ(m->downloadingArray().size(), 2u);
    }
    EXPECT_TRUE(env.driver().runUntil([&] { return toastShown("Already in Downloading List"); }, 10));
    EXPECT_EQ(saved("a.mp4"), "older");
}

// Logins leave the URL for the keychain while the entry waits, go to their own server only when it
// asks, and leave the keychain when the file is done; the finished entry moves whole.
TEST_F(URLDownloadTest, DownloadsWithBasicAndDigestLoginsThatNeverReachTheSettingsStore) {
    auto m = Manager::sharedInstance();
    auto& d = env.driver();
    auto withLogin = [&](const std::string& user, const std::string& password, const std::string& path) {
        return "http://" + kit::url::encodeToPercentEscapeString(user) + ":" + kit::url::encodeToPercentEscapeString(password) +
               "@127.0.0.1:" + std::to_string(server->port()) + path;
    };
    m->addDownloaddownItem(entry(withLogin(qvtest::WebDAVServer::kBasicUser, qvtest::WebDAVServer::kBasicPassword,
                                           "/basic/private.mp4"),
                                 "basic.mp4"));
    Manager::queueDownload(url("/digest/private.mp4"), "digest 100%.mp4",
                           Manager::Login{qvtest::WebDAVServer::kDigestUser, qvtest::WebDAVServer::kDigestPassword});
    auto stored = defaults().arrayForKey("downloadingArray");
    std::string all = stored.toXMLPlist();
    EXPECT_EQ(all.find("wörd"), std::string::npos) << all;
    EXPECT_EQ(all.find(kit::url::encodeToPercentEscapeString(qvtest::WebDAVServer::kBasicPassword)), std::string::npos);
    EXPECT_EQ(stored.at(0)["URL"].str(), url("/basic/private.mp4"));
    EXPECT_EQ(kit::Keychain::get("URL download password", url("/digest/private.mp4")),
              std::string(qvtest::WebDAVServer::kDigestPassword));
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 2; }, 60));
    EXPECT_EQ(saved("basic.mp4"), "basic private");
    EXPECT_EQ(saved("digest 100%.mp4"), "digest private");
    EXPECT_THAT(filenames(defaults().arrayForKey("downloadedArray")), ElementsAre("basic.mp4", "digest 100%25.mp4"));
    EXPECT_EQ(defaults().arrayForKey("downloadedArray")[1]["URL"].str(), url("/digest/private.mp4"));
    EXPECT_FALSE(kit::Keychain::get("URL download password", url("/digest/private.mp4")));
    EXPECT_FALSE(kit::Keychain::get("URL download user", url("/basic/private.mp4")));
    EXPECT_TRUE(d.runUntil([&] { return toastShown("digest 100%.mp4 Download Completed"); }, 10));
    // No request carried a login before the server asked for one.
    ASSERT_TRUE(d.runUntil([&] { return server->accessLog().find("/digest/private.mp4") != std::string::npos; }, 30));
    auto log = server->accessLog();
    EXPECT_NE(log.find("GET /basic/private.mp4 HTTP/1.1 401"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /digest/private.mp4 HTTP/1.1 401"), std::string::npos) << log;
}

// A download broken off by the end of the program goes on from its partial file in the next run,
// with a range request, and shows the whole file's size.
TEST_F(URLDownloadTest, AnInterruptedDownloadResumesAfterARelaunch) {
    {
        auto m = Manager::sharedInstance();
        Manager::queueDownload(url("/slow/big.bin"), "big.bin");
        ASSERT_TRUE(env.driver().runUntil([&] { return sizeOf(folder() + "/big.bin.VeltraneTempDownload") > 100000; }, 60));
        Manager::discardSharedInstance();
    }
    auto partial = sizeOf(folder() + "/big.bin.VeltraneTempDownload");
    ASSERT_GT(partial, 0u);
    ASSERT_LT(partial, big.size());
    defaults().synchronize();
    EXPECT_THAT(filenames(defaults().arrayForKey("downloadingArray")), ElementsAre("big.bin"));

    auto m = Manager::sharedInstance();
    auto& d = env.driver();
    ASSERT_EQ(m->queue().pendingCount(), 1u);
    ASSERT_TRUE(d.runUntil([&] { return m->queue().progress(0).state == State::Running && m->queue().progress(0).total; }, 30));
    EXPECT_EQ(m->queue().progress(0).total, big.size());
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 1; }, 60));
    EXPECT_TRUE(saved("big.bin") == big);
    EXPECT_FALSE(kit::FileManager::fileExists(folder() + "/big.bin.VeltraneTempDownload"));
    EXPECT_TRUE(d.runUntil([&] { return server->accessLog().find("\"bytes=" + std::to_string(partial) + "-\"") != std::string::npos; }, 30))
        << server->accessLog();
}

// A server that answers a resumed request with the whole file: the partial file is written again,
// never appended to (its first part, changed here, would otherwise stay).
TEST_F(URLDownloadTest, AServerThatIgnoresTheRangeRestartsTheFile) {
    {
        auto m = Manager::sharedInstance();
        Manager::queueDownload(url("/slow/norange/big.bin"), "whole.bin");
        ASSERT_TRUE(env.driver().runUntil([&] { return sizeOf(folder() + "/whole.bin.VeltraneTempDownload") > 100000; }, 60));
        Manager::discardSharedInstance();
    }
    auto partialPath = folder() + "/whole.bin.VeltraneTempDownload";
    auto partial = qvtest::readFile(partialPath);
    ASSERT_LT(partial.size(), big.size());
    std::FILE* f = std::fopen(partialPath.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fputs("CHANGED", f);
    std::fclose(f);
    auto m = Manager::sharedInstance();
    ASSERT_TRUE(env.driver().runUntil([&] { return m->queue().finished().size() == 1; }, 60));
    EXPECT_EQ(sizeOf(folder() + "/whole.bin"), big.size());
    EXPECT_TRUE(saved("whole.bin") == big);
}

// An error status is a failed attempt: after 11 in a row the entry shows "Download Failed" and
// waits behind the others, which go on; nothing is saved and no "Download Completed" is said.
TEST_F(URLDownloadTest, AMissingFileFailsAndWaitsBehindUntilRetried) {
    auto m = Manager::sharedInstance();
    auto nav = env.show(m);
    auto& d = env.driver();
    Manager::queueDownload(url("/missing.mp4"), "missing.mp4");
    Manager::queueDownload(url("/song.mp3"), "song.mp3");
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 1; }, 60));
    ASSERT_TRUE(d.runUntil([&] { return m->queue().pendingCount() == 1 && m->queue().pendingItem(0).failed; }, 60));
    EXPECT_TRUE(saved("song.mp3") == song);
    EXPECT_FALSE(kit::FileManager::fileExists(folder() + "/missing.mp4"));
    EXPECT_FALSE(toastShown("missing.mp4 Download Completed"));
    EXPECT_EQ(d.alert(), nullptr) << "a failure is not announced";
    EXPECT_THAT(filenames(defaults().arrayForKey("downloadingArray")), ElementsAre("missing.mp4 (failed)"));
    d.settle();
    EXPECT_EQ(d.visibleRowTexts(), (std::vector<std::string>{"\"missing.mp4\" \"Download Failed\"", "\"song.mp3\" \"293.0 KB  " +
                                                             kit::DateFormatter::defaultDescription(kit::FileManager::attributesOfItem(folder() + "/song.mp3")->modificationDate).substr(0, 19) + "\""}))
        << d.dumpScreen();
    auto misses = [&] {
        auto log = server->accessLog();
        std::size_t n = 0;
        for (auto at = log.find("GET /missing.mp4 HTTP/1.1 404"); at != std::string::npos; at = log.find("GET /missing.mp4", at + 1)) ++n;
        return n;
    };
    EXPECT_TRUE(d.runUntil([&] { return misses() == 11; }, 30)) << server->accessLog();

    // A failed head leaves the worker idle; a new entry goes before it and runs.
    Manager::queueDownload(url("/clip%20two.mp4"), "clip two.mp4");
    EXPECT_THAT(filenames(m->downloadingArray()), ElementsAre("clip two.mp4", "missing.mp4 (failed)"));
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 2; }, 60));

    // "Retry" once the file is there.
    qvtest::writeFile(served / "missing.mp4", "found now");
    d.tapRow({0, 0});
    ASSERT_NE(d.actionSheet(), nullptr);
    d.pressActionSheetButton("Retry");
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 3; }, 60));
    EXPECT_EQ(saved("missing.mp4"), "found now");
}

// Queue order with failed entries: a new entry goes after the last one that has not failed.
TEST_F(URLDownloadTest, NewEntriesGoBeforeTheFailedOnesOfARestoredQueue) {
    auto stored = kit::Value::array({entry(url("/slow/big.bin"), "A.bin"), entry(url("/slow/norange/big.bin"), "B.bin"),
                                     entry(url("/gone1.mp4"), "F1.mp4"), entry(url("/gone2.mp4"), "F2.mp4")});
    for (std::size_t i = 0; i < 4; ++i) stored.arr()[i]["isFailed"] = kit::Value(i >= 2);
    defaults().setObject("downloadingArray", stored);
    auto m = Manager::sharedInstance();
    Manager::queueDownload(url("/song.mp3"), "N.mp3");
    EXPECT_THAT(filenames(m->downloadingArray()),
                ElementsAre("A.bin", "B.bin", "N.mp3", "F1.mp4 (failed)", "F2.mp4 (failed)"));
    EXPECT_EQ(m->queue().progress(0).state, State::Running);
    EXPECT_EQ(m->queue().progress(3).state, State::Failed) << "a restored failed entry is not tried again by itself";
}

// Names from a server or a header never leave the Download folder: a hostile "Filename" and a
// response whose Content-Disposition names a path both end as one plain name inside it.
TEST_F(URLDownloadTest, HostileNamesStayInsideTheDownloadFolder) {
    auto m = Manager::sharedInstance();
    Manager::queueDownload(url("/hostile/file.mp4"), "../../evil.sh");
    m->downloadFile(url("/hostile/file.mp4?again"));
    m->setDirDownload(true);
    m->addDownloaddownItem(entry(url("/hostile/file.mp4?third"), "..%2F..%2F.hidden%0Aname"));
    ASSERT_TRUE(env.driver().runUntil([&] { return m->queue().finished().size() == 3; }, 60));
    EXPECT_EQ(saved("_._.._evil.sh"), "hostile");
    EXPECT_EQ(saved("file.mp4"), "hostile");
    EXPECT_EQ(saved("_._.._.hidden_name"), "hostile");
    auto above = kit::FileManager::contentsOfDirectory(DocumentDirectory::currentDocumentDirectory());
    for (const auto& name : above) EXPECT_EQ(name.find("evil"), std::string::npos) << name;
    EXPECT_FALSE(kit::FileManager::fileExists(env.home() + "/evil.sh"));
}

// The screen: its bars, the add dialog (a blank is escaped), the finished row's action sheet and
// a swiped finished row that takes its file along, while "Clear" keeps the files.
TEST_F(URLDownloadTest, TheScreenAddsAURLByHandAndClearsTheFinishedList) {
    auto m = Manager::sharedInstance();
    auto nav = env.show(std::make_shared<kit::TableViewController>(kit::TableViewStyle::Plain));
    nav->pushViewController(m, false);
    auto& d = env.driver();
    d.settle();
    EXPECT_EQ(d.title(), "Download");
    EXPECT_THAT(d.barItemTitles(), ::testing::IsSupersetOf({"Back", "Goto Download Folder", "Clear"}));
    d.tapBarItem(kit::BarButtonSystemItem::Add);
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Add URL to Downloading List");
    d.typeText(*d.alert()->textFieldAtIndex(0), url("/clip two.mp4"));
    d.pressAlertButton("OK");
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 1; }, 60));
    EXPECT_THAT(filenames(m->downloadedArray()), ElementsAre("clip%20two.mp4"));
    EXPECT_EQ(m->downloadedArray().at(0)["URL"].str(), url("/clip%20two.mp4"));
    EXPECT_EQ(saved("clip two.mp4"), "clip");
    Manager::queueDownload(url("/song.mp3"), "song.mp3");
    ASSERT_TRUE(d.runUntil([&] { return m->queue().finished().size() == 2; }, 60));
    d.settle();
    d.tapRow({1, 0});
    ASSERT_NE(d.actionSheet(), nullptr);
    d.pressActionSheetButton("Cancel");
    d.swipeDeleteRow({1, 0});
    EXPECT_FALSE(kit::FileManager::fileExists(folder() + "/clip two.mp4"));
    EXPECT_EQ(m->queue().finished().size(), 1u);
    d.tapBarItem("Clear");
    EXPECT_EQ(m->queue().finished().size(), 0u);
    EXPECT_TRUE(kit::FileManager::fileExists(folder() + "/song.mp3"));
    d.tapBarItem("Back");
    ASSERT_TRUE(d.runUntil([&] { return d.topViewController() != m.get(); }, 30));
}
