// The FTP folder screen against pyftpdlib and vsftpd on loopback: listing and sort, hidden
// entries, links (relative and absolute targets), names in GBK and Latin-1 from canned LIST
// lines, failures, logins holding "@" and ":", playing (libvlc's ftp access, the relay for a
// login) and the play-all and download-all walks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/ftp/DownloadDelegate.h"
#include "app/ftp/FTPDownloadViewController.h"
#include "app/ftp/listViewController.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/servers/StreamRelay.h"
#include "app/shell/DocumentDirectory.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::vector<std::string> namesOf(const std::vector<kit::net::RemoteEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

// A canned LIST line for a folder's ".listing".
std::string unixLine(char type, std::uint64_t size, const std::string& name) {
    return std::string(1, type) + "rw-r--r--   1 owner    group " + std::to_string(size) + " Jan  1  2020 " + name + "\r\n";
}

class FTPBrowserTest : public ::testing::Test {
protected:
    void TearDown() override { FTPDownloadViewController::forgetShared(); }
    void SetUp() override {
        FTPDownloadViewController::forgetShared();  // each test is a process of its own
        for (auto folder : {"alpha", "Beta", ".hidden", "win$", "$system", "System Volume Information", "data", "sub",
                            "gbk", "latin", "canned", "canned/inner", "A", "A/C", "A/.dot", "loop", "loop/sub"})
            kit::FileManager::createDirectory(root / folder, true);
        qvtest::writeFile(root / "b.mkv", "bbb");
        qvtest::writeFile(root / "A.mp4", "aaaa");
        qvtest::writeFile(root / "notes.txt", "text");
        qvtest::writeFile(root / ".secret.mkv", "hidden");
        film = qvtest::randomBytes(700'001, 7);
        qvtest::writeFile(root / "data/film.mkv", film);
        qvtest::writeFile(root / "data/inside.mp3", "song");
        qvtest::run("cd '" + root.path() + "' && ln -s data/film.mkv 'film link.mkv' && ln -s data 'folder link' && "
                    "ln -s nowhere.mkv broken.mkv && ln -s data/ 'slash link' && ln -s ../data/film.mkv sub/up.mkv");
        // GBK and Latin-1 names as other servers send them, and a link with an absolute target.
        qvtest::writeFile(root / "gbk/.listing", unixLine('-', 10, "\xb5\xe7\xd3\xb0.mkv") + unixLine('-', 5, "a+b.mkv") +
                                                     "lrwxrwxrwx 1 o g 14 Jan  1  2020 abs -> /data/film.mkv\r\n");
        qvtest::writeFile(root / "latin/.listing", unixLine('-', 11, "caf\xe9.mkv") +
                                                       "07-04-21  03:15PM       <DIR>          R\xe9pertoire\r\n"
                                                       "07-04-21  03:15PM                 12 Vid\xe9o.avi\r\n");
        qvtest::writeFile(root / "canned/.listing", "total 0\r\nthis is no listing at all\r\n");
        // A tree for the walks: A holds b.mkv, e.txt, a link, a ".dot" folder and C with d.mp3.
        qvtest::writeFile(root / "A/b.mkv", "b");
        qvtest::writeFile(root / "A/e.txt", "e");
        qvtest::writeFile(root / "A/song.cue", "c");
        qvtest::writeFile(root / "A/list.asx", "x");
        qvtest::writeFile(root / "A/C/d.mp3", "d");
        qvtest::writeFile(root / "A/.dot/x.mp3", "x");
        qvtest::run("cd '" + root.path() + "/A' && ln -s b.mkv l.mkv");
        // A folder that lists itself as "." and "..", and one that names itself as its sub-folder.
        qvtest::writeFile(root / "loop/.listing", "drwxr-xr-x 2 o g 4096 Jan  1  2020 .\r\n"
                                                  "drwxr-xr-x 2 o g 4096 Jan  1  2020 ..\r\n"
                                                  "drwxr-xr-x 2 o g 4096 Jan  1  2020 sub\r\n" +
                                                      unixLine('-', 1, "top.mkv"));
        qvtest::writeFile(root / "loop/sub/.listing", "drwxr-xr-x 2 o g 4096 Jan  1  2020 .\r\n"
                                                      "drwxr-xr-x 2 o g 4096 Jan  1  2020 ..\r\n" +
                                                          unixLine('l', 1, "again -> .") + unixLine('-', 1, "deep.mp3"));
        server = std::make_unique<qvtest::PyFtpServer>(root.path(), "al@ce", "p:ss w", 0, true);
        ASSERT_NE(server->port(), 0) << server->error();
        base = "127.0.0.1:" + std::to_string(server->port()) + "/";
    }

    std::shared_ptr<listViewController> open(const std::string& location, const std::string& user = {},
                                             const std::string& pass = {}, const std::string& encoding = "UTF-8") {
        auto b = std::make_shared<listViewController>("listViewController");
        b->setTitle("Share Folders");
        b->setUrlString(location);
        b->setRealPathString(base);
        b->setPassiveModeString("YES");
        b->setUserName(user);
        b->setPassWord(pass);
        b->setFtpEncodingString(encoding);
        b->setPushToView(true);
        b->setListCompleted(true);
        nav = env.show(b);
        env.driver().runUntil([&] { return !b->isListing(); }, 60);
        return b;
    }
    std::shared_ptr<listViewController> top() {
        return std::dynamic_pointer_cast<listViewController>(nav->topViewController());
    }

    qvtest::UIEnvironment env{"phone", false};
    qvtest::TempDir root;
    std::string film, base;
    std::unique_ptr<qvtest::PyFtpServer> server;
    std::shared_ptr<kit::NavigationController> nav;
};

}  // namespace

TEST_F(FTPBrowserTest, FoldersThenFilesByNameWithoutHiddenEntries) {
    auto b = open(base, "al@ce", "p:ss w");
    ASSERT_FALSE(b->isListCompleted()) << b->statusText();
    EXPECT_EQ(b->statusText(), "List succeeded");
    // Links are placed by what they lead to: to a folder (or nowhere) as folders, to a file as files.
    EXPECT_EQ(namesOf(b->folders()), (std::vector<std::string>{"A", "alpha", "Beta", "broken.mkv", "canned", "data",
                                                               "folder link", "gbk", "latin", "loop", "slash link", "sub"}));
    EXPECT_EQ(namesOf(b->files()), (std::vector<std::string>{"A.mp4", "b.mkv", "film link.mkv", "notes.txt"}));
    // The link to a file takes the size of its target.
    EXPECT_EQ(b->files()[2].size, film.size());
    auto& d = env.driver();
    auto rows = d.visibleRowTexts();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(kit::text::hasPrefix(rows[0], "\"A\" \"drwxr-xr-x  - ")) << rows[0];
    auto linkRow = d.indexPathOfRowTitled("film link.mkv -> data/film.mkv");
    ASSERT_TRUE(linkRow);
    // A file's detail: permissions, size and date.
    auto cell = d.tableView()->cellForRowAtIndexPath(*d.indexPathOfRowTitled("b.mkv"));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(kit::text::hasPrefix(cell->detailTextLabel()->text(), "-rw-r--r--  3 bytes ")) << cell->detailTextLabel()->text();

    // Only playable files while "PlayableFilesPopAlertViewValue" reads as true.
    defaults().setObject("PlayableFilesPopAlertViewValue", kit::Value("YES"));
    auto playable = open(base, "al@ce", "p:ss w");
    EXPECT_EQ(namesOf(playable->files()), (std::vector<std::string>{"A.mp4", "b.mkv", "film link.mkv"}));
}

TEST_F(FTPBrowserTest, LinksRelativeToTheirFolderAndAbsoluteFromTheRoot) {
    // "sub/up.mkv -> ../data/film.mkv" is read from "sub/", not from the server's root.
    auto sub = open(base + "sub/");
    ASSERT_EQ(namesOf(sub->files()), (std::vector<std::string>{"up.mkv"}));
    EXPECT_EQ(sub->files()[0].size, film.size());
    // "abs -> /data/film.mkv": absolute, from the server's root.
    auto gbk = open(base + "gbk/", "", "", "GBK_95");
    auto files = namesOf(gbk->files());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "a+b.mkv");
    EXPECT_EQ(files[1], "abs");
    EXPECT_EQ(gbk->files()[1].size, film.size());
    // A link to a folder opens that folder.
    auto top = open(base);
    auto& d = env.driver();
    d.tapRowTitled("folder link -> data");
    ASSERT_TRUE(d.runUntil([&] { return this->top() != top && !this->top()->isListing(); }, 60));
    EXPECT_EQ(this->top()->urlString(), base + "data/");
    EXPECT_EQ(namesOf(this->top()->files()), (std::vector<std::string>{"film.mkv", "inside.mp3"}));
    EXPECT_EQ(d.title(), "folder link");
}

TEST_F(FTPBrowserTest, NamesInTheServersEncodingShownDecodedAndAskedForByTheirBytes) {
    auto gbk = open(base + "gbk/", "", "", "GBK_95");
    ASSERT_EQ(gbk->files().size(), 3u);
    EXPECT_EQ(gbk->files()[2].name, "\xe7\x94\xb5\xe5\xbd\xb1.mkv");
    EXPECT_EQ(gbk->copyURLForRow(2), "ftp://" + base + "gbk/%B5%E7%D3%B0.mkv");
    EXPECT_EQ(gbk->copyURLForRow(0), "ftp://" + base + "gbk/a%2Bb.mkv");
    EXPECT_EQ(*gbk->playURLForRow(2), "ftp://" + base + "gbk/%B5%E7%D3%B0.mkv");

    auto latin = open(base + "latin/", "", "", "ISO-8859-1(Latin1)");
    EXPECT_EQ(namesOf(latin->folders()), (std::vector<std::string>{"R\xc3\xa9pertoire"}));
    EXPECT_EQ(namesOf(latin->files()), (std::vector<std::string>{"caf\xc3\xa9.mkv", "Vid\xc3\xa9o.avi"}));
    EXPECT_EQ(latin->copyURLForRow(1), "ftp://" + base + "latin/caf%E9.mkv");
    // A folder of the DOS layout has no size and is listed all the same; its rows show the layout's
    // lack of permissions.
    auto& d = env.driver();
    auto cell = d.tableView()->cellForRowAtIndexPath({0, 0});
    EXPECT_TRUE(kit::text::hasPrefix(cell->detailTextLabel()->text(), "??????????? - ")) << cell->detailTextLabel()->text();
}

TEST_F(FTPBrowserTest, FailuresLeaveTheStatusRow) {
    struct Case {
        std::string location, user, pass, status;
    };
    for (const auto& c : {Case{base, "al@ce", "wrong", "Stream open error"},
                          Case{"127.0.0.1:" + std::to_string(server->port()) + "/with blank/", "", "", "Invalid URL"},
                          Case{base + "canned/", "", "", "Listing parse failed"},
                          Case{base + "no-such-folder/", "", "", "Stream open error"}}) {
        SCOPED_TRACE(c.location);
        auto b = open(c.location, c.user, c.pass);
        EXPECT_TRUE(b->isListCompleted());
        EXPECT_EQ(b->statusText(), c.status);
        EXPECT_EQ(env.driver().visibleRowTexts(), std::vector<std::string>{"\"" + c.status + "\""});
        // Taps do nothing while only the status shows.
        env.driver().tapRow({0, 0});
        EXPECT_EQ(top(), b);
    }
}

TEST_F(FTPBrowserTest, ASilentServerNeverHoldsTheScreen) {
    // A server that takes the connection and never says a word.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(fd, 8), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    auto b = std::make_shared<listViewController>();
    b->setUrlString("127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/");
    b->setPushToView(true);
    b->setListCompleted(true);
    auto navigation = env.show(std::make_shared<kit::TableViewController>(kit::TableViewStyle::Plain));
    navigation->pushViewController(b, false);
    env.driver().settle();
    EXPECT_TRUE(b->isListing());
    EXPECT_EQ(b->statusText(), "Receiving");
    // Going back ends the listing at once.
    navigation->popViewControllerAnimated(false);
    env.driver().settle();
    EXPECT_FALSE(b->isListing());
    EXPECT_EQ(b->statusText(), "Cancel");
    b.reset();  // its thread is joined without waiting for the server
    ::close(fd);
}

TEST_F(FTPBrowserTest, AnonymousFilesPlayThroughTheEnginesOwnFTPAccess) {
    enginetest::MovieContent movie;
    movie.seconds = 6;
    movie.subtitles = {};
    enginetest::makeMovie(root / "movie one.mkv", movie);
    auto b = open(base);
    defaults().setObject("FTPPopAlertViewValue", kit::Value("YES"));
    env.driver().tapRowTitled("movie one.mkv");
    ASSERT_TRUE(env.driver().runUntil([&] { return b->lastPlayer() != nullptr; }, 30));
    auto player = std::dynamic_pointer_cast<QuorivistaMovieViewController>(b->lastPlayer());
    ASSERT_TRUE(player && player->url());
    EXPECT_EQ(player->url()->absoluteString(), "ftp://" + base + "movie%20one.mkv");
    EXPECT_TRUE(player->isBrowserFile());
    EXPECT_FALSE(player->filePath());
    // libvlc reads the URL itself.
    engine::Engine::setAudioOutput("adummy");
    enginetest::TestPlayer t;
    t.start(engine::Media::mediaWithURL(player->url()->absoluteString()));
    auto time = [&] { return t.player.time().value.value_or(0); };
    ASSERT_TRUE(enginetest::runUntil([&] { return t.player.isPlaying() && time() > 300 && t.sink->count() > 5; }, 60));
    t.player.stop();
}

TEST_F(FTPBrowserTest, ALoginWithAtAndColonPlaysThroughTheRelayAndNeverShows) {
    enginetest::MovieContent movie;
    movie.seconds = 6;
    movie.subtitles = {};
    enginetest::makeMovie(root / "movie.mkv", movie);
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    auto b = open(base, "al@ce", "p:ss w");
    ASSERT_FALSE(b->isListCompleted()) << b->statusText();
    auto& d = env.driver();
    // The file's alert: "Copy URL" gives the URL without the login.
    d.tapRowTitled("movie.mkv");
    ASSERT_TRUE(d.alert());
    d.pressAlertButton("Copy URL");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string().value_or(""), "ftp://" + base + "movie.mkv");
    d.tapRowTitled("movie.mkv");
    d.pressAlertButton("Play");
    ASSERT_TRUE(d.runUntil([&] { return b->lastPlayer() != nullptr; }, 30));
    auto player = std::dynamic_pointer_cast<QuorivistaMovieViewController>(b->lastPlayer());
    ASSERT_TRUE(player && player->url());
    auto u = player->url()->absoluteString();
    EXPECT_TRUE(kit::text::hasPrefix(u, "http://127.0.0.1:")) << u;
    for (auto secret : {"al@ce", "al%40ce", "p:ss", "p%3Ass"}) EXPECT_EQ(u.find(secret), std::string::npos) << u;
    engine::Engine::setAudioOutput("adummy");
    enginetest::TestPlayer t;
    t.start(engine::Media::mediaWithURL(u));
    auto time = [&] { return t.player.time().value.value_or(0); };
    ASSERT_TRUE(enginetest::runUntil([&] { return t.player.isPlaying() && time() > 300 && t.sink->count() > 5; }, 60));
    t.player.stop();
    StreamRelay::shared().stop();
}

TEST_F(FTPBrowserTest, PlayAllWritesSubFoldersFirstAndNoLogin) {
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    for (bool withLogin : {false, true}) {
        SCOPED_TRACE(withLogin);
        auto b = withLogin ? open(base, "al@ce", "p:ss w") : open(base);
        auto& d = env.driver();
        auto row = d.indexPathOfRowTitled("A");
        ASSERT_TRUE(row);
        d.tapAccessory(*row);
        ASSERT_TRUE(d.alert());
        d.pressAlertButton("Play all URLs in this directory");
        ASSERT_TRUE(d.runUntil([&] { return !b->lastPlaylist().empty() && !b->isWalking(); }, 60));
        EXPECT_EQ(b->lastPlaylist(), DocumentDirectory::currentDocumentDirectory() + "/Playlist/FTP-A.m3u");
        auto text = qvtest::readFile(b->lastPlaylist());
        // Sub-folders first, by name (".dot" before "C"), then A's own b.mkv and the link l.mkv.
        std::vector<std::string> titles, urls;
        for (auto& line : kit::text::split(text, "\n")) {
            if (kit::text::hasPrefix(line, "#EXTINF:0,")) titles.push_back(line.substr(10));
            else if (!line.empty() && line[0] != '#') urls.push_back(line);
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"x.mp3", "d.mp3", "b.mkv", "l.mkv"})) << text;
        for (auto secret : {"al@ce", "al%40ce", "p:ss", "p%3Ass"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
        ASSERT_EQ(urls.size(), 4u);
        if (withLogin) EXPECT_TRUE(kit::text::hasPrefix(urls[0], "http://127.0.0.1:")) << urls[0];
        else EXPECT_EQ(urls[3], "ftp://" + base + "A/l.mkv");
        auto player = std::dynamic_pointer_cast<QuorivistaMovieViewController>(b->lastPlayer());
        ASSERT_TRUE(player && player->filePath());
        EXPECT_EQ(*player->filePath(), b->lastPlaylist());
    }
    StreamRelay::shared().stop();
}

TEST_F(FTPBrowserTest, WalksEndOnFoldersThatListThemselves) {
    auto b = open(base);
    auto& d = env.driver();
    d.tapAccessory(*d.indexPathOfRowTitled("loop"));
    d.pressAlertButton("Play all URLs in this directory");
    ASSERT_TRUE(d.runUntil([&] { return !b->isWalking(); }, 60));
    auto text = qvtest::readFile(b->lastPlaylist());
    EXPECT_NE(text.find("#EXTINF:0,deep.mp3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#EXTINF:0,top.mkv\n"), std::string::npos) << text;
    nav->popToViewController(b.get(), false);
    d.settle();
    // A folder without anything playable says so.
    d.tapAccessory(*d.indexPathOfRowTitled("alpha"));
    d.pressAlertButton("Play all URLs in this directory");
    ASSERT_TRUE(d.runUntil([&] { return d.alert() != nullptr; }, 60));
    EXPECT_EQ(d.alert()->message(), "There is no media files for playing online in this directory");
}

TEST_F(FTPBrowserTest, DownloadAllQueuesTheMediaOfTheTreeAndRefusesFolderChangesMeanwhile) {
    auto b = open(base, "al@ce", "p:ss w");
    auto& d = env.driver();
    d.tapAccessory(*d.indexPathOfRowTitled("A"));
    d.pressAlertButton("Download");
    auto queue = FTPDownloadViewController::shared();
    ASSERT_TRUE(d.runUntil([&] { return !b->isWalking(); }, 60));
    // Media files, ".cue" and ".asx" included; the text file is left.
    std::vector<std::string> queued;
    for (std::size_t i = 0; i < queue->queue().pendingCount(); ++i) queued.push_back(queue->queue().pendingItem(i).name);
    for (std::size_t i = 0; i < queue->queue().finished().size(); ++i) queued.push_back(queue->queue().finished()[i][0].str());
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<std::string>{"b.mkv", "d.mp3", "l.mkv", "list.asx", "song.cue", "x.mp3"}));
    // No password in the stored queue.
    auto stored = defaults().objectForKey("ftpdownloading").toXMLPlist();
    EXPECT_EQ(stored.find("p:ss"), std::string::npos);
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().finished().size() == 6; }, 60));
    EXPECT_EQ(qvtest::readFile(queue->queue().folder() + "/d.mp3"), "d");
    EXPECT_EQ(qvtest::readFile(queue->queue().folder() + "/l.mkv"), "b");

    // While something is queued, folders do not open and walks do not start.
    queue->queue().pause();
    queue->addDownloadItem(*DownloadDelegate("ftp://" + base + "data/film.mkv", "al@ce", "p:ss w", "UTF-8").item());
    d.tapRowTitled("alpha");
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "Does not support cross directory download, when it's already downloading.");
    d.pressAlertButton("OK");
    d.tapAccessory(*d.indexPathOfRowTitled("alpha"));
    EXPECT_EQ(d.alert()->message(), "Does not support this function, when it's already downloading.");
    d.pressAlertButton("OK");
    EXPECT_EQ(top(), b);
}
