// The FTP download queue against pyftpdlib on loopback: files arrive whole under their names with
// the queue stored without passwords, a cut transfer is never finished and resumes from its
// partial file, files of the same name from other folders keep apart, and the queue runs again
// after a relaunch.
#include <gtest/gtest.h>

#include "app/ftp/DownloadDelegate.h"
#include "app/ftp/FTPDownloadViewController.h"
#include "app/ftp/listViewController.h"
#include "app/settings/ServerCredentials.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestApp.h"
#include "tests/support/UIEnvironment.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
constexpr const char* kUser = "al@ce";
constexpr const char* kPassword = "p:ss w";

std::uint64_t sizeOf(const std::string& path) {
    auto a = kit::FileManager::attributesOfItem(path);
    return a ? a->size : 0;
}

class FTPDownloadTest : public ::testing::Test {
protected:
    void TearDown() override { FTPDownloadViewController::forgetShared(); }
    void SetUp() override {
        FTPDownloadViewController::forgetShared();  // each test is a process of its own
        kit::FileManager::createDirectory(root / "a", true);
        kit::FileManager::createDirectory(root / "b", true);
        film = qvtest::randomBytes(1'500'001, 11);
        other = qvtest::randomBytes(1'200'003, 12);
        qvtest::writeFile(root / "a/film.mkv", film);
        qvtest::writeFile(root / "b/film.mkv", other);
    }
    void serve(int bytesPerSecond, int port = 0) {
        server = std::make_unique<qvtest::PyFtpServer>(root.path(), kUser, kPassword, bytesPerSecond, false, port);
        ASSERT_NE(server->port(), 0) << server->error();
        base = "127.0.0.1:" + std::to_string(server->port()) + "/";
    }
    bool queue(const std::string& path, std::uint64_t size) {
        DownloadDelegate worker("ftp://" + base + path, kUser, kPassword, std::string("UTF-8"));
        worker.setPassiveModeString("YES");
        worker.setCfSize(size);
        return worker.start();
    }
    std::string folder() { return FTPDownloadViewController::shared()->queue().folder(); }

    qvtest::TempDir root;
    std::string film, other, base;
    std::unique_ptr<qvtest::PyFtpServer> server;
};

}  // namespace

TEST_F(FTPDownloadTest, FilesArriveWholeAndThePasswordStaysInTheKeychain) {
    qvtest::UIEnvironment env{"phone", false};
    serve(400'000);
    auto screen = FTPDownloadViewController::shared();
    env.show(screen);
    auto& d = env.driver();
    ASSERT_TRUE(queue("a/film.mkv", film.size()));
    auto& q = screen->queue();
    ASSERT_EQ(q.pendingCount(), 1u);
    EXPECT_EQ(screen->startButtonTitle(), "Pause");
    // Stored without the password, which waits in the keychain while the entry is pending.
    auto stored = defaults().arrayForKey("ftpdownloading");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0].str(), "ftp://" + base + "a/film.mkv");
    EXPECT_EQ(stored[0][1].str(), kUser);
    EXPECT_EQ(stored[0][2].str(), "");
    EXPECT_EQ(stored[0][3].toInteger(), static_cast<std::int64_t>(film.size()));
    auto account = credentials::account("ftpdownloading", std::string(kUser) + "\nftp://" + base + "a/film.mkv");
    EXPECT_EQ(kit::Keychain::get(credentials::kService, account).value_or(""), kPassword);
    // The row shows the file's name and its status as bytes and percentage.
    ASSERT_TRUE(d.runUntil([&] { return q.progress(0).done > 0; }, 30));
    d.advance(0.4);
    auto cell = d.tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "film.mkv");
    EXPECT_NE(cell->detailTextLabel()->text().find("/1500001           "), std::string::npos) << cell->detailTextLabel()->text();

    ASSERT_TRUE(d.runUntil([&] { return q.finished().size() == 1; }, 60));
    EXPECT_TRUE(qvtest::readFile(folder() + "/film.mkv") == film);
    EXPECT_FALSE(kit::FileManager::fileExists(folder() + "/film.mkv.td"));
    EXPECT_EQ(q.finished()[0][0].str(), "film.mkv");
    EXPECT_EQ(q.finished()[0][1].str(), "1.4 MB");
    EXPECT_EQ(defaults().arrayForKey("ftpdownloaded")[0][1].str(), "1.4 MB");
    EXPECT_EQ(defaults().arrayForKey("ftpdownloading").size(), 0u);
    EXPECT_FALSE(kit::Keychain::get(credentials::kService, account));
    d.settle();
    cell = d.tableView()->cellForRowAtIndexPath({1, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->detailTextLabel()->text(), "1.4 MB");
}

TEST_F(FTPDownloadTest, ACutTransferIsNeverFinishedAndResumesFromItsPartialFile) {
    qvtest::UIEnvironment env{"phone", false};
    serve(300'000);
    int port = server->port();
    auto screen = FTPDownloadViewController::shared();
    env.show(screen);
    auto& d = env.driver();
    auto& q = screen->queue();
    ASSERT_TRUE(queue("a/film.mkv", film.size()));
    std::string partial = folder() + "/film.mkv.td";
    ASSERT_TRUE(d.runUntil([&] { return sizeOf(partial) >= 400'000; }, 60));
    server->stop();
    // Every try fails now; the entry stays, marked with its failure, and nothing is finished.
    ASSERT_TRUE(d.runUntil([&] { return q.progress(0).state == remote::DownloadQueue::State::Failed; }, 60));
    EXPECT_EQ(DownloadDelegate::strStatus(q.progress(0)), "Stream open error");
    EXPECT_TRUE(q.finished().empty());
    EXPECT_FALSE(kit::FileManager::fileExists(folder() + "/film.mkv"));
    auto kept = sizeOf(partial);
    EXPECT_GE(kept, 400'000u);
    EXPECT_LT(kept, film.size());
    if (d.alert()) d.pressAlertButton("OK");

    // The server is back: the transfer goes on from the partial file's end, which never shrinks.
    serve(200'000, port);
    screen->startDownloadButtonPressed();
    EXPECT_EQ(screen->startButtonTitle(), "Pause");
    std::uint64_t smallest = kept;
    ASSERT_TRUE(d.runUntil([&] {
        if (kit::FileManager::fileExists(partial)) smallest = std::min(smallest, sizeOf(partial));
        return q.finished().size() == 1;
    }, 60));
    EXPECT_EQ(smallest, kept);
    EXPECT_TRUE(qvtest::readFile(folder() + "/film.mkv") == film);
}

TEST_F(FTPDownloadTest, FilesOfOneNameFromTwoFoldersKeepApart) {
    qvtest::UIEnvironment env{"phone", false};
    serve(500'000);
    auto& d = env.driver();
    auto& q = FTPDownloadViewController::shared()->queue();
    ASSERT_TRUE(queue("a/film.mkv", film.size()));
    ASSERT_TRUE(queue("b/film.mkv", other.size()));
    // Both run side by side, each into a partial file of its own.
    ASSERT_TRUE(d.runUntil([&] {
        return sizeOf(folder() + "/film.mkv.td") > 0 && sizeOf(folder() + "/1_film.mkv.td") > 0;
    }, 60));
    ASSERT_TRUE(d.runUntil([&] { return q.finished().size() == 2; }, 60));
    auto first = qvtest::readFile(folder() + "/film.mkv"), second = qvtest::readFile(folder() + "/1_film.mkv");
    EXPECT_TRUE((first == film && second == other) || (first == other && second == film));
}

TEST_F(FTPDownloadTest, TheQueueRunsAgainAfterARelaunch) {
    serve(300'000);
    qvtest::TestApp app("phone");
    app.launch();
    app.driver().advance(1);
    ASSERT_TRUE(queue("a/film.mkv", film.size()));
    std::string partial = folder() + "/film.mkv.td";
    ASSERT_TRUE(app.driver().runUntil([&] { return sizeOf(partial) >= 300'000; }, 60));
    // The process ends: its transfers stop, the partial file and the stored queue stay.
    FTPDownloadViewController::forgetShared();
    auto kept = sizeOf(partial);
    EXPECT_LT(kept, film.size());
    EXPECT_EQ(defaults().arrayForKey("ftpdownloading").size(), 1u);

    app.launch();
    app.driver().advance(1);
    auto screen = FTPDownloadViewController::shared();
    auto& q = screen->queue();
    ASSERT_EQ(q.pendingCount(), 1u);  // read back once, with its login from the keychain
    std::uint64_t smallest = kept;
    ASSERT_TRUE(app.driver().runUntil([&] {
        if (kit::FileManager::fileExists(partial)) smallest = std::min(smallest, sizeOf(partial));
        return q.finished().size() == 1;
    }, 60));
    EXPECT_EQ(smallest, kept);
    EXPECT_TRUE(qvtest::readFile(folder() + "/film.mkv") == film);
    // Reading the queue again adds nothing.
    screen->restoreLists();
    EXPECT_EQ(q.pendingCount(), 0u);
    EXPECT_EQ(q.finished().size(), 1u);
}
