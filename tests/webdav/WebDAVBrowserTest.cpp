// The WebDAV browser against lighttpd on loopback: the root URL built from a saved server, the
// listing (escaped and non-ASCII names, hidden entries, a folder named like its parent, sort,
// the playable-only setting), the file actions (the player through the relay, Copy URL and
// Download without the login), play-all and folder downloads, and a real video played.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/servers/StreamRelay.h"
#include "app/shell/DocumentDirectory.h"
#include "app/web/DownloadTableViewController.h"
#include "app/webdav/ListWebDAVServerViewController.h"
#include "app/webdav/WebDAVClientViewController.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Toast.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"
#include "tests/support/WebDAVServer.h"

namespace {

using ::testing::ElementsAre;
using Server = qvtest::WebDAVServer;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::vector<std::string> names(const WebDAVClientViewController& b) {
    std::vector<std::string> out;
    for (auto& e : b.dataSourceArray()) out.push_back(e.name + (e.isFolder() ? "/" : ""));
    return out;
}

// Writes a file, making its folders.
void put(const std::string& path, const std::string& contents) {
    kit::FileManager::createDirectory(kit::text::deletingLastPathComponent(path), true);
    qvtest::writeFile(path, contents);
}

kit::Value record(const std::string& address, const std::string& user = "", const std::string& password = "") {
    return kit::Value::dictionary({{"serverAddress", address}, {"userName", user}, {"passwd", password}});
}

class WebDAVBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<Server>(served.path());
        ASSERT_NE(server->port(), 0) << server->error();
        for (auto f : {"Movies/Movies/inner.mkv", "Movies/Kids Films/a1.mp4", "Movies/B/b1.mp3", "Movies/B/readme.txt",
                       "Movies/$RECYCLE.BIN/gone.mp4", "Movies/System Volume Information/gone.mp4", "Movies/c.avi",
                       "Movies/notes.txt", "Movies/.DS_Store", "Movies/Ünïcödé 100% #1.mkv", "basic/Private/p.mp4"})
            put(served / f, std::string("file ") + f);
        ::mkdir((served / "Movies/Empty").c_str(), 0755);
    }
    void TearDown() override {
        DownloadTableViewController::discardSharedInstance();
        StreamRelay::shared().stop();
    }
    std::string address(const std::string& path = "") const { return "127.0.0.1:" + std::to_string(server->port()) + path; }
    std::shared_ptr<WebDAVClientViewController> open(const kit::Value& r) {
        auto b = ListWebDAVServerViewController::sharedInstance()->webDAVClientViewControllerWithServerDictionry(r);
        nav = env.show(b);
        EXPECT_TRUE(env.driver().runUntil([&] { return b->isDone(); }, 30));
        return b;
    }
    WebDAVClientViewController* top() { return dynamic_cast<WebDAVClientViewController*>(env.driver().topViewController()); }
    WebDAVClientViewController* openRow(const std::string& name) {
        env.driver().tapRowTitled(name);
        env.driver().settle();
        auto* b = top();
        EXPECT_TRUE(b && env.driver().runUntil([&] { return b->isDone(); }, 30));
        return b;
    }
    bool toastShown(const std::string& text) {
        return env.driver().find<kit::Toast>([&](kit::Toast& t) { return t.text() == text; }) != nullptr;
    }

    qvtest::UIEnvironment env{"tablet", false};
    qvtest::TempDir served;
    std::unique_ptr<Server> server;
    std::shared_ptr<kit::NavigationController> nav;
};

}  // namespace

// The root URL text of a saved address: the scheme (http when none is named), the escaped login
// before the host, each path segment escaped, no trailing "/".
TEST(WebDAVServerAddress, RootURLTextsOfSavedAddresses) {
    struct Case {
        const char *address, *user, *password, *root;
    };
    for (auto c : {Case{"192.168.1.5/My Files/", "u", "p", "http://u:p@192.168.1.5/My%20Files"},
                   Case{"https://10.0.0.2:5006/dav", "ann", "pw", "https://ann:pw@10.0.0.2:5006/dav"},
                   Case{"http://host/a b/c#d?/", "a@b", "x:y/z", "http://a%40b:x%3Ay%2Fz@host/a%20b/c%23d%3F"},
                   Case{"host", "", "", "http://:@host"}, Case{"ftp://host/x", "", "", "http://:@ftp://host/x"}})
        EXPECT_EQ(ListWebDAVServerViewController::rootURLStringFor(c.address, c.user, c.password), c.root) << c.address;
}

// A folder lists its sub-folders first, then its files, each group in the chosen order; hidden
// folders and dot files stay out, a sub-folder named like its folder stays in; the playable-only
// setting filters files only; a sub-folder opens with its escaped path.
TEST_F(WebDAVBrowserTest, ListsFoldersFirstWithoutHiddenEntriesInTheChosenOrder) {
    auto root = open(record(address()));
    EXPECT_EQ(env.driver().title(), "/");
    ASSERT_FALSE(root->dataSourceArray().empty());
    EXPECT_TRUE(root->dataSourceArray().front().isFolder());
    auto* movies = openRow("Movies");
    ASSERT_TRUE(movies);
    EXPECT_EQ(movies->listPath(), "/Movies/");
    EXPECT_EQ(env.driver().title(), "Movies");
    EXPECT_THAT(names(*movies), ElementsAre("B/", "Empty/", "Kids Films/", "Movies/", "c.avi", "notes.txt", "Ünïcödé 100% #1.mkv"));
    defaults().setObject("WebDAVSortFileKey", kit::Value(std::int64_t{1}));
    movies->sortFileBySortType(1);
    EXPECT_THAT(names(*movies), ElementsAre("Movies/", "Kids Films/", "Empty/", "B/", "Ünïcödé 100% #1.mkv", "notes.txt", "c.avi"));
    defaults().setObject("PlayableFilesPopAlertViewValue", kit::Value("YES"));
    defaults().setObject("WebDAVSortFileKey", kit::Value(std::int64_t{0}));
    movies->listPath(movies->listPath());
    ASSERT_TRUE(env.driver().runUntil([&] { return movies->isDone(); }, 30));
    EXPECT_THAT(names(*movies), ElementsAre("B/", "Empty/", "Kids Films/", "Movies/", "c.avi", "Ünïcödé 100% #1.mkv"));
    EXPECT_EQ(movies->fileURLOf(movies->dataSourceArray().back()),
              "http://" + address("/Movies/%C3%9Cn%C3%AFc%C3%B6d%C3%A9%20100%25%20%231.mkv"));
    auto* kids = openRow("Kids Films");
    ASSERT_TRUE(kids);
    EXPECT_EQ(kids->listPath(), "/Movies/Kids%20Films/");
    EXPECT_THAT(names(*kids), ElementsAre("a1.mp4"));
    env.driver().tapBackButton();
    env.driver().settle();
    ASSERT_TRUE(env.driver().runUntil([&] { return movies->isDone(); }, 30));
    auto* same = openRow("Movies");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->listPath(), "/Movies/Movies/");
    EXPECT_THAT(names(*same), ElementsAre("inner.mkv"));
}

// A listing that fails (a refused login, a folder that is not there) is an empty list and no
// alert; a folder with no media says so when played or downloaded.
TEST_F(WebDAVBrowserTest, AFailedListingIsAnEmptyListAndAnEmptyFolderSaysSo) {
    auto refused = open(record(address("/basic"), Server::kBasicUser, "wrong"));
    EXPECT_TRUE(refused->dataSourceArray().empty());
    EXPECT_FALSE(env.driver().alert());
    auto empty = open(record(address("/Movies/Empty")));
    EXPECT_TRUE(empty->dataSourceArray().empty());
    empty->playAll();
    ASSERT_TRUE(env.driver().runUntil([&] { return env.driver().alert() != nullptr; }, 30));
    EXPECT_EQ(env.driver().alert()->message(), "There is no media files for playing online in this directory");
    env.driver().pressAlertButton("OK");
}

// A file of a server with a login: "Play" hands the player a relay URL without the login, "Copy
// URL" copies the file's URL without it, "Download" queues it in the URL download manager, which
// stores it without the login and fetches it with it.
TEST_F(WebDAVBrowserTest, FileActionsKeepTheLoginOutOfEveryURL) {
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    auto root = open(record(address("/basic"), Server::kBasicUser, Server::kBasicPassword));
    EXPECT_NE(root->rootURLString().find(kit::url::encodeToPercentEscapeString(Server::kBasicPassword)), std::string::npos);
    auto* priv = openRow("Private");
    ASSERT_TRUE(priv);
    ASSERT_THAT(names(*priv), ElementsAre("p.mp4"));
    auto fileURL = "http://" + address("/basic/Private/p.mp4");
    env.driver().tapRowTitled("p.mp4");
    ASSERT_TRUE(env.driver().alert());
    env.driver().pressAlertButton("Copy URL");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), fileURL);
    env.driver().tapRowTitled("p.mp4");
    env.driver().pressAlertButton("Download");
    auto m = DownloadTableViewController::sharedInstance();
    ASSERT_TRUE(env.driver().runUntil([&] { return m->queue().finished().size() == 1; }, 60));
    EXPECT_EQ(qvtest::readFile(DocumentDirectory::currentDocumentDirectory() + "/Download/p.mp4"), "file basic/Private/p.mp4");
    auto done = defaults().arrayForKey("downloadedArray");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["URL"].str(), fileURL);
    EXPECT_TRUE(env.driver().runUntil([&] { return toastShown("Added to Downloading List"); }, 10));
    env.driver().tapRowTitled("p.mp4");
    env.driver().pressAlertButton("Play");
    ASSERT_TRUE(env.driver().runUntil([&] { return priv->lastPlayer() != nullptr; }, 30));
    auto relay = priv->davSession()->playURL("/Private/p.mp4");
    ASSERT_TRUE(relay);
    EXPECT_EQ(relay->find(Server::kBasicUser), std::string::npos) << *relay;
    EXPECT_EQ(relay->rfind("http://127.0.0.1:", 0), 0u);
}

// "Play All" writes the tree's playable files, each sub-folder's before the folder's own, in the
// chosen order, as relay URLs when the server needs a login; the folder's alert plays a
// sub-folder under its own name; the root screen plays too.
TEST_F(WebDAVBrowserTest, PlayAllWritesThePlaylistOfTheTreeWithoutTheLogin) {
    for (auto f : {"basic/Movies/A/a1.mp4", "basic/Movies/B/b1.mp3", "basic/Movies/c.avi", "basic/Movies/notes.txt",
                   "basic/Movies/Kids Films/k.mkv"})
        put(served / f, "x");
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    auto root = open(record(address("/basic"), Server::kBasicUser, Server::kBasicPassword));
    auto* movies = openRow("Movies");
    ASSERT_TRUE(movies);
    auto titles = [](const std::string& path) {
        std::vector<std::string> out;
        auto text = qvtest::readFile(path);
        EXPECT_EQ(text.find(Server::kBasicUser), std::string::npos) << text;
        std::size_t at = 0;
        while ((at = text.find("#EXTINF:0,", at)) != std::string::npos) {
            at += 10;
            out.push_back(text.substr(at, text.find('\n', at) - at));
        }
        return out;
    };
    for (auto [sort, order] : {std::pair{0, std::vector<std::string>{"a1.mp4", "b1.mp3", "k.mkv", "c.avi"}},
                               std::pair{1, std::vector<std::string>{"k.mkv", "b1.mp3", "a1.mp4", "c.avi"}}}) {
        defaults().setObject("WebDAVSortFileKey", kit::Value(std::int64_t{sort}));
        movies->playAll();
        ASSERT_TRUE(movies->isWalking());
        ASSERT_TRUE(env.driver().runUntil([&] { return !movies->isWalking(); }, 60));
        ASSERT_TRUE(movies->lastPlayer());
        EXPECT_EQ(kit::text::lastPathComponent(movies->lastPlaylist()), "WebDAV-Movies.m3u");
        EXPECT_EQ(titles(movies->lastPlaylist()), order);
        env.driver().navigationController()->popToViewController(movies, false);
        env.driver().settle();
    }
    ASSERT_TRUE(env.driver().runUntil([&] { return movies->isDone(); }, 30));
    auto kids = env.driver().indexPathOfRowTitled("Kids Films");
    ASSERT_TRUE(kids);
    env.driver().tapAccessory(*kids);
    env.driver().pressAlertButton("Play all URLs in this directory");
    ASSERT_TRUE(env.driver().runUntil([&] { return kit::text::lastPathComponent(movies->lastPlaylist()) == "WebDAV-Kids Films.m3u"; }, 60));
    EXPECT_EQ(titles(movies->lastPlaylist()), std::vector<std::string>{"k.mkv"});
    env.driver().navigationController()->popToRootViewControllerAnimated(false);
    env.driver().settle();
    root->playAll();
    ASSERT_TRUE(env.driver().runUntil([&] { return !root->isWalking(); }, 60));
    EXPECT_EQ(kit::text::lastPathComponent(root->lastPlaylist()), "WebDAV-basic.m3u");
    EXPECT_EQ(titles(root->lastPlaylist()).size(), 5u) << "p.mp4 and the four of Movies";
}

// A folder download queues exactly the tree's media files in the URL download manager, says so
// once, and the files arrive.
TEST_F(WebDAVBrowserTest, AFolderDownloadQueuesItsMediaFilesOnce) {
    auto root = open(record(address()));
    auto* movies = openRow("Movies");
    ASSERT_TRUE(movies);
    auto b = env.driver().indexPathOfRowTitled("B");
    ASSERT_TRUE(b);
    env.driver().tapAccessory(*b);
    ASSERT_TRUE(env.driver().alert());
    EXPECT_EQ(env.driver().alert()->title(), "B");
    env.driver().pressAlertButton("Download");
    auto m = DownloadTableViewController::sharedInstance();
    ASSERT_TRUE(env.driver().runUntil([&] { return m->queue().finished().size() == 1; }, 60));
    EXPECT_EQ(qvtest::readFile(DocumentDirectory::currentDocumentDirectory() + "/Download/b1.mp3"), "file Movies/B/b1.mp3");
    EXPECT_TRUE(env.driver().runUntil([&] { return toastShown("Added to Downloading List"); }, 10));
    env.driver().tapAccessory(*env.driver().indexPathOfRowTitled("Movies"));
    env.driver().pressAlertButton("Download");
    ASSERT_TRUE(env.driver().runUntil([&] { return m->queue().finished().size() == 2; }, 60));
    EXPECT_EQ(qvtest::readFile(DocumentDirectory::currentDocumentDirectory() + "/Download/inner.mkv"), "file Movies/Movies/inner.mkv");
    EXPECT_THAT(names(*movies), ElementsAre("B/", "Empty/", "Kids Films/", "Movies/", "c.avi", "notes.txt", "Ünïcödé 100% #1.mkv"))
        << "the rows stay";
    env.driver().tapBarItem("Downloads");
    env.driver().settle();
    EXPECT_EQ(env.driver().topViewController(), m.get());
    env.driver().navigationController()->popViewControllerAnimated(false);
    env.driver().settle();
    env.driver().tapBarItem("Quorivista");
    env.driver().settle();
    EXPECT_EQ(env.driver().topViewController(), root.get());
}

// The engine plays a real video of a server with a Digest login through the relay, and seeks.
TEST_F(WebDAVBrowserTest, TheEnginePlaysAVideoOfTheServerThroughTheRelayAndSeeks) {
    enginetest::MovieContent spec;
    spec.seconds = 10;
    spec.subtitles = {};
    enginetest::makeMovie(served / "digest/movie.mkv", spec);
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    defaults().setObject("WebDAVPopAlertViewValue", kit::Value("YES"));
    auto root = open(record(address("/digest"), Server::kDigestUser, Server::kDigestPassword));
    env.driver().tapRowTitled("movie.mkv");
    ASSERT_TRUE(env.driver().runUntil([&] { return root->lastPlayer() != nullptr; }, 30));
    auto u = root->davSession()->playURL("/movie.mkv");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->find(kit::url::encodeToPercentEscapeString(Server::kDigestPassword)), std::string::npos) << *u;
    engine::Engine::setAudioOutput("adummy");
    enginetest::TestPlayer t;
    t.start(engine::Media::mediaWithURL(*u));
    auto time = [&] { return t.player.time().value.value_or(0); };
    ASSERT_TRUE(enginetest::runUntil([&] { return t.player.isPlaying() && time() > 300 && t.sink->count() > 5; }, 60));
    t.player.setTime(7000);
    ASSERT_TRUE(enginetest::runUntil([&] { return time() >= 7000; }, 60)) << time();
    t.player.stop();
}
