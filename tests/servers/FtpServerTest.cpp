#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

#include "app/servers/FtpServer.h"
#include "kit/foundation/FileManager.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/TempDir.h"

namespace {

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp.path() + "/media";
        kit::FileManager::createDirectory(root + "/Movies", true);
        ::chmod((root + "/Movies").c_str(), 0755);
        kit::FileManager::createDirectory(root + "/_Configure_", true);
        qvtest::writeFile(root + "/_Configure_/.Password.plist", "secret store");
        qvtest::writeFile(root + "/.hidden", "hidden");
        qvtest::writeFile(root + "/__InternalData__", "internal");
        qvtest::writeFile(root + "/small.txt", "small");
        qvtest::writeFile(root + "/empty.txt", "");
        qvtest::writeFile(root + "/open.txt", "x");
        ::chmod((root + "/open.txt").c_str(), 0666);
        qvtest::writeFile(root + "/Cafe\xCC\x81 U\xCC\x88ni\xCC\x88" "code.mkv", "nfd name");  // decomposed on disk
        std::mt19937 rng(3);
        std::string clip(777777, '\0');
        for (auto& c : clip) c = static_cast<char>(rng());
        qvtest::writeFile(root + "/Movies/clip.bin", clip);
        FtpServerOptions options;
        options.bindAddress = "127.0.0.1";
        options.ephemeralPort = true;
        server = std::make_unique<FtpServer>(21000, root, std::weak_ptr<FtpFileListObserver>(), options);
        server->setLoginCheck([](const std::string& u, const std::string& p) { return u == "media" && p == "s3cret pass"; });
        ASSERT_TRUE(server->isListening());
    }
    void session(const std::string& scenario) {
        std::string out;
        int status = qvtest::run("python3 '" + std::string(QV_SOURCE_DIR) + "/tests/servers/ftp_session.py' " +
                                     scenario + " " + std::to_string(server->port()) + " '" + root + "' 2>&1",
                                 &out);
        EXPECT_EQ(status, 0) << out;
    }
    qvtest::TempDir tmp;
    std::string root;
    std::unique_ptr<FtpServer> server;
};

}  // namespace

TEST_F(FtpServerTest, LoginIsCheckedAndVerbsAnswerInAnyCase) { session("login"); }
TEST_F(FtpServerTest, FoldersStayInsideTheRoot) { session("folders"); }
TEST_F(FtpServerTest, PassiveAndActiveTransfersWithResume) { session("transfers"); }
TEST_F(FtpServerTest, RenameAndDelete) { session("rename"); }
TEST_F(FtpServerTest, ListingsInNFCWithoutHiddenNames) { session("listing"); }
TEST_F(FtpServerTest, HostileNamesAndMalformedCommandsAreRefused) { session("hostile"); }
TEST_F(FtpServerTest, PassivePortRefusesOtherAddresses) { session("stranger"); }

TEST_F(FtpServerTest, ListingLinesFollowTheLongFormat) {
    auto list = server->createList(root + "/Movies");
    ASSERT_EQ(list.rfind("total 1\r\n", 0), 0u) << list;
    auto line = list.substr(9);
    EXPECT_EQ(line.substr(0, 10), "-rw-r--r--");
    EXPECT_EQ(line.back(), '\n');
    EXPECT_NE(line.find("     777777 "), std::string::npos) << line;  // %10qu
    EXPECT_NE(line.find(" clip.bin\n"), std::string::npos);
    EXPECT_EQ(server->createList(root + "/no such folder"), "total 0\r\n");
}

TEST_F(FtpServerTest, StoppingEndsEverySession) {
    qvtest::RawHttpClient idle(server->port());  // a plain TCP client that never quits
    ASSERT_TRUE(idle.connected());
    for (int i = 0; i < 100 && server->connectionCount() == 0; ++i) ::usleep(10000);
    EXPECT_EQ(server->connectionCount(), 1u);
    server->stopFtpServer();
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(server->connectionCount(), 0u);
    std::string rest;
    EXPECT_TRUE(idle.closedByPeer(2, &rest));
    EXPECT_EQ(rest, "220 iosFtp server ready.\r\n");
}

TEST_F(FtpServerTest, CurlDownloadsAndUploads) {
    auto url = "ftp://media:s3cret%20pass@127.0.0.1:" + std::to_string(server->port());
    std::string out;
    EXPECT_EQ(qvtest::run("curl -sS -v -o '" + (tmp / "copy.bin") + "' '" + url + "/Movies/clip.bin' 2>&1", &out), 0) << out;
    EXPECT_TRUE(qvtest::readFile(tmp / "copy.bin") == qvtest::readFile(root + "/Movies/clip.bin"));
    EXPECT_EQ(qvtest::run("curl -sS -v -T '" + (tmp / "copy.bin") + "' '" + url + "/Movies/up.bin' 2>&1", &out), 0) << out;
    EXPECT_TRUE(qvtest::readFile(root + "/Movies/up.bin") == qvtest::readFile(root + "/Movies/clip.bin"));
}
