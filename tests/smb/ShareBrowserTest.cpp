// The SMB share browser against smbd on loopback: listing, hidden entries, sort, errors, the file
// and folder actions, play-all and playing through the relay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/servers/StreamRelay.h"
#include "app/shell/DocumentDirectory.h"
#include "app/smb/DownloadViewController.h"
#include "app/smb/ListSMBFileViewController.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/SambaServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

using qvtest::RawHttpClient;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::vector<std::string> names(const ListSMBFileViewController& b) {
    std::vector<std::string> out;
    for (auto& r : b.dataSourceArray()) out.push_back(r["fileNameString"].str());
    return out;
}

class ShareBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto d : {"Movies", "Movies/B sub", "Movies/a sub", "Movies/a sub/deeper", "Movies/System Volume Information",
                       "Movies/admin$", "Movies/.hidden dir"})
            ::mkdir((pub / d).c_str(), 0755);
        qvtest::writeFile(pub / "Movies/zeta.mkv", std::string(3000, 'z'));
        qvtest::writeFile(pub / "Movies/Alpha 100% #1.avi", std::string(1000, 'a'));
        qvtest::writeFile(pub / "Movies/notes.txt", "text");
        qvtest::writeFile(pub / "Movies/.hidden.mkv", "h");
        qvtest::writeFile(pub / "Movies/a sub/one.mp3", "1");
        qvtest::writeFile(pub / "Movies/a sub/deeper/two.mp4", "2");
        qvtest::writeFile(pub / "Movies/B sub/three.mkv", "3");
        qvtest::writeFile(pub / "Movies/B sub/readme.txt", "r");
        qvtest::writeFile(priv / "secret.mkv", "s");
        qvtest::SambaServer::Options o;
        o.shares = {{"pub", pub.path(), true}, {"priv", priv.path(), false}};
        server = std::make_unique<qvtest::SambaServer>(o);
        ASSERT_NE(server->port(), 0) << server->error();
        host = "127.0.0.1:" + std::to_string(server->port());
        defaults().setObject("SMB Delete Enabled", kit::Value("YES"));
    }
    std::shared_ptr<ListSMBFileViewController> open(const std::string& user, const std::string& pass,
                                                   const std::string& path = "") {
        auto b = std::make_shared<ListSMBFileViewController>(0);
        b->setUserNameString(user);
        b->setPassWordString(pass);
        b->setServerString(host);
        b->setCurrentDirString("smb://" + user + ":" + pass + "@" + host + path);
        env.show(b);
        EXPECT_TRUE(env.driver().runUntil([&] { return b->isDone(); }, 30));
        return b;
    }

    qvtest::UIEnvironment env{"tablet", false};
    qvtest::TempDir pub, priv;
    std::unique_ptr<qvtest::SambaServer> server;
    std::string host;
};

}  // namespace

TEST_F(ShareBrowserTest, ListsSharesAndFoldersWithoutHiddenEntriesFoldersFirstInTheChosenOrder) {
    auto shares = open(server->user(), "s3cret%20pw");
    EXPECT_EQ(names(*shares), (std::vector<std::string>{"priv", "pub"}));

    defaults().setObject("SambaSortFileKey", kit::Value(std::int64_t{0}));
    auto b = open("", "", "/pub/Movies");
    EXPECT_EQ(names(*b), (std::vector<std::string>{"a sub", "B sub", "Alpha 100% #1.avi", "notes.txt", "zeta.mkv"}));
    const auto& alpha = b->dataSourceArray()[2];
    EXPECT_EQ(alpha["filePathString"].str(), "smb://:@" + host + "/pub/Movies/Alpha%20100%25%20%231.avi");
    EXPECT_EQ(alpha["showIndicator"].str(), "NO");
    EXPECT_EQ(alpha["fileSizeNumber"].toInteger(), 1000);
    EXPECT_EQ(alpha["fileSizeString"].str(), "1000 bytes");
    EXPECT_EQ(b->dataSourceArray()[0]["showIndicator"].str(), "YES");

    b->sortFileBySortType(5);  // size, largest first; folders stay above in their order
    EXPECT_EQ(names(*b), (std::vector<std::string>{"a sub", "B sub", "zeta.mkv", "Alpha 100% #1.avi", "notes.txt"}));
    b->sortFileBySortType(1);
    EXPECT_EQ(names(*b), (std::vector<std::string>{"B sub", "a sub", "zeta.mkv", "notes.txt", "Alpha 100% #1.avi"}));

    defaults().setObject("PlayableFilesPopAlertViewValue", kit::Value("YES"));
    auto playable = open("", "", "/pub/Movies");
    EXPECT_EQ(names(*playable).size(), 4u);  // notes.txt left out
}

TEST_F(ShareBrowserTest, ALevelThatCannotBeOpenedSaysSo) {
    auto wrong = open(server->user(), "wrong", "/priv");
    EXPECT_TRUE(wrong->listingFailed());
    ASSERT_TRUE(env.driver().alert());
    EXPECT_EQ(env.driver().alert()->message(), "Wrong user name or password");
    env.driver().pressAlertButton("OK");
    auto missing = open("", "", "/pub/nothing here");
    EXPECT_TRUE(missing->listingFailed());
    ASSERT_TRUE(env.driver().alert());
    EXPECT_EQ(env.driver().alert()->message(), "connecting error");
}

TEST_F(ShareBrowserTest, PlayAllWritesThePlaylistOfTheTreeSubFoldersFirstWithoutLogins) {
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    defaults().setObject("SambaSortFileKey", kit::Value(std::int64_t{0}));
    auto b = open(server->user(), "s3cret%20pw", "/pub/Movies");
    b->playAll();
    ASSERT_TRUE(env.driver().runUntil([&] { return !b->lastPlaylist().empty(); }, 30));
    EXPECT_EQ(b->lastPlaylist(), DocumentDirectory::currentDocumentDirectory() + "/Playlist/SMB-Movies.m3u");
    auto text = qvtest::readFile(b->lastPlaylist());
    // Each sub-folder's media, fully expanded, before the folder's own.
    EXPECT_EQ(text.rfind("#EXTM3U\n#EXTINF:0,two.mp4\nhttp://127.0.0.1:", 0), 0u) << text;
    auto at = [&](const std::string& s) { return text.find(s); };
    EXPECT_LT(at("two.mp4"), at("one.mp3"));
    EXPECT_LT(at("one.mp3"), at("three.mkv"));
    EXPECT_LT(at("three.mkv"), at("Alpha 100% #1.avi"));
    EXPECT_LT(at("Alpha 100% #1.avi"), at("zeta.mkv"));
    EXPECT_EQ(at("readme.txt"), std::string::npos);
    EXPECT_EQ(at("notes.txt"), std::string::npos);
    EXPECT_EQ(at(".hidden"), std::string::npos);
    EXPECT_EQ(at("s3cret"), std::string::npos);
    EXPECT_EQ(at(server->user() + ":"), std::string::npos);
    // Each line fetches its file through the relay.
    auto line = text.substr(at("http://"), text.find('\n', at("http://")) - at("http://"));
    auto reply = RawHttpClient::request(StreamRelay::shared().port(),
                                        "GET " + line.substr(line.find("/readfile")) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "2");
    StreamRelay::shared().stop();
}

TEST_F(ShareBrowserTest, TheEnginePlaysAVideoOfTheShareThroughTheRelayAndSeeks) {
    enginetest::MovieContent spec;
    spec.seconds = 10;
    spec.subtitles = {};
    enginetest::makeMovie(priv / "movie.mkv", spec);
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    auto b = open(server->user(), "s3cret%20pw", "/priv");
    defaults().setObject("SMBPopAlertViewValue", kit::Value("YES"));
    env.driver().tapRowTitled("movie.mkv");
    ASSERT_TRUE(env.driver().runUntil([&] { return b->lastPlayer() != nullptr; }, 30));
    // The player got a relay URL without the login; the engine plays it and seeks in it.
    auto u = StreamRelay::shared().urlForPlayer("smb", "smb://" + server->user() + ":s3cret%20pw@" + host + "/priv/movie.mkv");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->find("s3cret"), std::string::npos);
    engine::Engine::setAudioOutput("adummy");
    enginetest::TestPlayer t;
    t.start(engine::Media::mediaWithURL(*u));
    auto time = [&] { return t.player.time().value.value_or(0); };
    ASSERT_TRUE(enginetest::runUntil([&] { return t.player.isPlaying() && time() > 300 && t.sink->count() > 5; }, 60));
    t.player.setTime(7000);
    ASSERT_TRUE(enginetest::runUntil([&] { return time() >= 7000; }, 60)) << time();
    t.player.stop();
    StreamRelay::shared().stop();
}

TEST_F(ShareBrowserTest, FileActionsRenameDeleteCopyAndDownload) {
    auto b = open("", "", "/pub/Movies");
    auto& d = env.driver();
    // Rename keeps the extension.
    d.tapRowTitled("zeta.mkv");
    ASSERT_TRUE(d.alert());
    d.pressAlertButton("Rename");
    ASSERT_TRUE(d.alert());
    d.typeText(*d.alert()->textFieldAtIndex(0), "omega 2");
    d.pressAlertButton("OK");
    EXPECT_EQ(qvtest::readFile(pub / "Movies/omega 2.mkv"), std::string(3000, 'z'));
    EXPECT_EQ(names(*b).back(), "omega 2.mkv");
    // A refused name.
    d.tapRowTitled("omega 2.mkv");
    d.pressAlertButton("Rename");
    d.typeText(*d.alert()->textFieldAtIndex(0), "a/b");
    d.pressAlertButton("OK");
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "Wrong Name");
    d.pressAlertButton("OK");
    // Copy URL leaves the login out.
    defaults().setObject("SMB Delete Enabled", kit::Value("NO"));
    d.tapRowTitled("notes.txt");
    d.pressAlertButton("Copy URL");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "smb://" + host + "/pub/Movies/notes.txt");
    defaults().setObject("SMB Delete Enabled", kit::Value("YES"));
    // Deleting a folder removes what it holds, at any depth.
    d.tapAccessory({0, 0});  // "a sub"
    d.pressAlertButton("Delete");
    d.pressAlertButton("OK");
    struct stat st {};
    EXPECT_NE(::stat((pub / "Movies/a sub").c_str(), &st), 0);
    EXPECT_EQ(names(*b).front(), "B sub");
}

TEST_F(ShareBrowserTest, DownloadingAFolderAddsToThePendingList) {
    auto queue = DownloadViewController::shared();
    queue->setIsDownloading(false);
    queue->addDownladFile(kit::Value::dictionary(
        {{"filePathString", "smb://:@" + host + "/pub/Movies/zeta.mkv"}, {"fileNameString", "zeta.mkv"}}));
    auto b = open("", "", "/pub/Movies");
    auto& d = env.driver();
    d.tapAccessory({0, 1});  // "B sub"
    d.pressAlertButton("Download");
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().pendingCount() + queue->queue().finished().size() >= 3; }, 30));
    auto names = [&] {
        std::vector<std::string> out;
        auto pending = queue->downloadingArray();
        for (auto& v : pending.arr()) out.push_back(v["fileNameString"].str());
        for (auto& v : queue->queue().finished()) out.push_back(v.str());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"readme.txt", "three.mkv", "zeta.mkv"}));
}

TEST_F(ShareBrowserTest, EditingPicksFilesByTheirRingsAndAddQueuesThem) {
    defaults().setObject("SambaSortFileKey", kit::Value(std::int64_t{0}));
    auto queue = DownloadViewController::shared();
    auto b = open("", "", "/pub/Movies");
    auto& d = env.driver();
    d.tapBarItem("Edit");
    ASSERT_TRUE(b->isEditing());
    // Rows: "a sub", "B sub", "Alpha 100% #1.avi", "notes.txt", "zeta.mkv". A file's ring picks
    // it (no delete confirmation).
    d.tapEditingControl({0, 2});
    d.tapEditingControl({0, 4});
    EXPECT_EQ(b->tableView()->indexPathsForSelectedRows().size(), 2u);
    auto titles = d.barItemTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Add"), titles.end());
    d.tapEditingControl({0, 4});  // picked again: let go
    EXPECT_EQ(b->tableView()->indexPathsForSelectedRows().size(), 1u);
    d.tapEditingControl({0, 4});
    d.tapBarItem("Add");
    EXPECT_FALSE(b->isEditing());
    EXPECT_TRUE(d.screen<DownloadViewController>());
    // Queued in the order picked (the first may already be fetched).
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().finished().size() == 2; }, 30));
    EXPECT_EQ(queue->queue().finished()[0].str(), "Alpha 100% #1.avi");
    EXPECT_EQ(queue->queue().finished()[1].str(), "zeta.mkv");
}
