// The SMB download queue screen (the shared queue screen with its SMB entries) against smbd on
// loopback: order, progress, resume after a pause, failures, persistence without passwords.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/smb/DownloadViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "tests/support/SambaServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

class SMBQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        film = qvtest::randomBytes(3'000'001, 3);
        qvtest::writeFile(share / "film one.mkv", film);
        qvtest::writeFile(share / "song #2.mp3", "short song");
        big = qvtest::randomBytes(64u << 20, 5);
        qvtest::writeFile(share / "big.mkv", big);
        qvtest::SambaServer::Options o;
        o.shares = {{"private", share.path(), false}};
        server = std::make_unique<qvtest::SambaServer>(o);
        ASSERT_NE(server->port(), 0) << server->error();
        base = "smb://" + server->user() + ":s3cret%20pw@127.0.0.1:" + std::to_string(server->port()) + "/private";
    }
    kit::Value entry(const std::string& name, const std::string& escaped) {
        return kit::Value::dictionary({{"filePathString", base + "/" + escaped}, {"fileNameString", name}});
    }
    std::string folder() { return DownloadViewController::shared()->queue().folder(); }
    std::string downloaded(const std::string& name) { return qvtest::readFile(folder() + "/" + name); }
    std::string stored() {
        std::string all;
        auto list = defaults().arrayForKey("smbDownloadingArray");
        for (const auto& v : list.arr())
            all += v["filePathString"].toText().value_or("") + "\n";
        return all;
    }

    qvtest::UIEnvironment env{"phone", false};
    qvtest::TempDir share;
    std::string film, big, base;
    std::unique_ptr<qvtest::SambaServer> server;
};

}  // namespace

TEST_F(SMBQueueTest, FetchesInOrderAndRecordsTheSavedNames) {
    auto screen = DownloadViewController::shared();
    env.show(screen);
    auto& d = env.driver();
    // "film one.mkv" is taken already: the new one is saved as "1_film one.mkv".
    kit::FileManager::createDirectory(folder(), true);
    qvtest::writeFile(folder() + "/film one.mkv", "older file");
    screen->addDownladFile(entry("song #2.mp3", "song%20%232.mp3"));
    screen->addDownladFile(entry("film one.mkv", "film%20one.mkv"));
    EXPECT_EQ(screen->queue().pendingCount(), 2u);
    // Stored without the password; the keychain keeps the login.
    EXPECT_EQ(stored().find("s3cret"), std::string::npos);
    EXPECT_NE(stored().find("smb://127.0.0.1:"), std::string::npos);
    EXPECT_FALSE(screen->isDownloading());
    screen->startDownload();
    EXPECT_TRUE(screen->isDownloading());
    EXPECT_EQ(screen->startButtonTitle(), "Pause");
    ASSERT_TRUE(d.runUntil([&] { return screen->queue().finished().size() == 2; }, 60));
    EXPECT_EQ(screen->queue().finished()[0].str(), "song #2.mp3");
    EXPECT_EQ(screen->queue().finished()[1].str(), "1_film one.mkv");
    EXPECT_EQ(downloaded("song #2.mp3"), "short song");
    EXPECT_TRUE(downloaded("1_film one.mkv") == film);
    EXPECT_EQ(downloaded("film one.mkv"), "older file");
    d.runUntil([&] { return screen->startButtonTitle() == "Start"; }, 10);
    EXPECT_EQ(screen->startButtonTitle(), "Start");
    EXPECT_EQ(defaults().arrayForKey("smbDownloadedArray").size(), 2u);
    EXPECT_EQ(d.visibleRowTexts(), (std::vector<std::string>{"\"song #2.mp3\"", "\"1_film one.mkv\""}));
}

TEST_F(SMBQueueTest, APausedDownloadResumesFromItsPartialFileAfterARelaunch) {
    {
        auto screen = std::make_shared<DownloadViewController>();
        env.show(screen);
        auto& d = env.driver();
        screen->addDownladFile(entry("big.mkv", "big.mkv"));
        screen->startDownload();
        ASSERT_TRUE(d.runUntil([&] { return screen->queue().progress(0).done > 0; }, 60));
        screen->startDownloadButtonPressed();  // "Pause"
        EXPECT_EQ(screen->startButtonTitle(), "Start");
        ASSERT_TRUE(d.runUntil([&] { return !screen->queue().isDownloading(); }, 30));
        struct stat st {};
        // On a busy machine the worker can finish the whole file before the loop sees the pause.
        if (::stat((folder() + "/big.mkv.td").c_str(), &st) != 0 && screen->queue().finished().size() == 1)
            GTEST_SKIP() << "the whole file came before the pause";
        ASSERT_EQ(::stat((folder() + "/big.mkv.td").c_str(), &st), 0);
        if (static_cast<std::size_t>(st.st_size) == big.size()) GTEST_SKIP() << "the whole file came before the pause";
        EXPECT_GT(st.st_size, 0);
        EXPECT_TRUE(qvtest::readFile(folder() + "/big.mkv.td") == big.substr(0, st.st_size));
        EXPECT_EQ(stored().find("s3cret"), std::string::npos);
        defaults().synchronize();
    }
    // The next run: the list comes back from the store and the keychain, and opening the screen runs it.
    auto again = std::make_shared<DownloadViewController>();
    env.show(again);
    auto& d = env.driver();
    ASSERT_EQ(again->queue().pendingCount(), 1u);
    EXPECT_NE(again->downloadingArray()[0]["filePathString"].str().find("s3cret%20pw@"), std::string::npos);
    ASSERT_TRUE(d.runUntil([&] { return again->queue().finished().size() == 1; }, 120));
    EXPECT_TRUE(downloaded("big.mkv") == big);
    // The login of a finished entry leaves the keychain.
    auto open = DownloadViewController::urlWithoutLogin(base + "/big.mkv");
    EXPECT_FALSE(kit::Keychain::get("Quorivista server passwords", "smbDownloadingArray\n" + open));
}

TEST_F(SMBQueueTest, AFileThatCannotBeFetchedFailsAfterItsRetriesAndTheQueueGoesOn) {
    auto screen = DownloadViewController::shared();
    env.show(screen);
    auto& d = env.driver();
    screen->addDownladFile(entry("gone.mkv", "gone.mkv"));
    screen->addDownladFile(entry("song #2.mp3", "song%20%232.mp3"));
    screen->startDownload();
    ASSERT_TRUE(d.runUntil([&] { return d.alert() != nullptr; }, 60));
    EXPECT_EQ(d.alert()->message(), "Downloading error, unknown network error.");
    d.pressAlertButton("OK");
    ASSERT_TRUE(d.runUntil([&] { return screen->queue().finished().size() == 1; }, 60));
    // Never recorded as finished; it stays pending, marked failed.
    EXPECT_EQ(screen->queue().finished()[0].str(), "song #2.mp3");
    ASSERT_EQ(screen->queue().pendingCount(), 1u);
    EXPECT_EQ(screen->queue().progress(0).state, remote::DownloadQueue::State::Failed);
    EXPECT_EQ(screen->queue().progress(0).error.kind, kit::net::RemoteError::Kind::NotFound);
    EXPECT_FALSE(kit::FileManager::fileExists(folder() + "/gone.mkv"));
}

TEST_F(SMBQueueTest, DeletingTheRunningEntryGoesOnWithTheNextAndKeepsItsPartialFile) {
    auto screen = DownloadViewController::shared();
    env.show(screen);
    auto& d = env.driver();
    screen->addDownladFile(entry("big.mkv", "big.mkv"));
    screen->addDownladFile(entry("song #2.mp3", "song%20%232.mp3"));
    screen->startDownload();
    ASSERT_TRUE(d.runUntil([&] { return screen->queue().progress(0).done > 0; }, 60));
    d.tapRow({0, 0});
    d.pressActionSheetButton("Delete");
    ASSERT_TRUE(d.runUntil([&] { return screen->queue().finished().size() == 1; }, 60));
    EXPECT_EQ(screen->queue().finished()[0].str(), "song #2.mp3");
    EXPECT_EQ(screen->queue().pendingCount(), 0u);
    EXPECT_EQ(screen->startButtonTitle(), "Start");
}

TEST(SMBQueueTexts, ProgressDetailText) {
    struct Case {
        std::uint64_t done, total;
        double speed;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{
             {0, 0, 0, "0.0/0.0 MB  0.0%  0.0KB/s"},
             {400000, 800000, 2048, "390.6/781.2 KB  50.0%  2.0KB/s"},
             {1048576, 2097152, 1048576, "1.0/2.0 MB  50.0%  1.0MB/s"},
             {1048576, 1048576, 512000, "1.0/1.0 MB  100.0%  500.0KB/s"},
         })
        EXPECT_EQ(remote::downloadDetailInfo(c.done, c.total, c.speed), c.text);
}
