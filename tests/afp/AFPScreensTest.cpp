// The AFP server list, its form and the AFP share browser against the fake AFP server of these
// tests (no AFP server is packaged, so the tests run a fake written for them that speaks the
// documented protocol): saved servers, logins as typed (never escaped, never a blank), volumes
// and folders with names that are not ASCII, the file and folder actions, play-all without
// credentials, and a real movie played from the browser through the relay with seeking.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/afp/AddAFPServerViewController.h"
#include "app/afp/DownAFPFileViewController.h"
#include "app/afp/ListAFPFileViewController.h"
#include "app/afp/ListAFPServerViewController.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/servers/StreamRelay.h"
#include "app/settings/ServerCredentials.h"
#include "app/shell/DocumentDirectory.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "tests/afp/FakeAFPServer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AvahiDaemon.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::vector<std::string> names(const ListAFPFileViewController& b) {
    std::vector<std::string> out;
    for (auto& r : b.dataSourceArray()) out.push_back(r["fileNameString"].str());
    return out;
}

class AFPScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto d : {"Films", "Films/Été", "Films/Été/plus loin", "Films/.cache", "Films/B sub"})
            ::mkdir((media / d).c_str(), 0755);
        qvtest::writeFile(media / "Films/zeta.mkv", std::string(3000, 'z'));
        qvtest::writeFile(media / "Films/Amélie @ #1.m4a", std::string(1000, 'a'));
        qvtest::writeFile(media / "Films/notes.txt", "text");
        qvtest::writeFile(media / "Films/.hidden.mkv", "h");
        qvtest::writeFile(media / "Films/Été/un.mp3", "1");
        qvtest::writeFile(media / "Films/Été/plus loin/deux.mp4", "2");
        qvtest::writeFile(media / "Films/B sub/trois.avi", "3");
        server = std::make_unique<afptest::FakeAFPServer>(std::vector<std::string>{"Media=" + media.path()},
                                                          std::vector<std::string>{"--odd-names", "--password", "p@ss w:rd"});
        ASSERT_NE(server->port(), 0);
        address = "127.0.0.1:" + std::to_string(server->port());
        defaults().setObject("AFPSortFileKey", kit::Value(std::int64_t{0}));
    }
    // A browser as the server list opens it: the login escaped, then volume and path as given.
    std::shared_ptr<ListAFPFileViewController> open(const std::string& user, const std::string& pass,
                                                   const std::string& volume = {}, const std::string& path = {}) {
        auto b = std::make_shared<ListAFPFileViewController>(0);
        b->setUserNameString(kit::url::encodeToPercentEscapeString(user));
        b->setPassWordString(kit::url::encodeToPercentEscapeString(pass));
        b->setServerString(address);
        if (!volume.empty()) b->setVolumeName(volume);
        if (!path.empty()) b->setPathString(path);
        b->setCurrentDirString("afp://" + b->userNameString() + ":" + b->passWordString() + "@" + address +
                               (volume.empty() ? "" : "/" + volume + path));
        env.show(b);
        EXPECT_TRUE(env.driver().runUntil([&] { return b->isDone(); }, 30));
        return b;
    }
    // The raw (decomposed) path of "Films/Été" as the server names it.
    static std::string ete() { return "/Films/E\xCC\x81te\xCC\x81"; }

    qvtest::UIEnvironment env{"tablet", false};
    qvtest::TempDir media;
    std::unique_ptr<afptest::FakeAFPServer> server;
    std::string address;
};

}  // namespace

TEST_F(AFPScreensTest, TheBrowserListsVolumesThenFoldersComposedWithoutDotFiles) {
    auto volumes = open("alice", "p@ss w:rd");
    EXPECT_TRUE(volumes->isVolumeList());
    EXPECT_EQ(names(*volumes), std::vector<std::string>{"Media"});
    EXPECT_NE(server->log().find("ok alice"), std::string::npos) << "the login went as typed, not escaped";

    auto& d = env.driver();
    d.tapRowTitled("Media");
    auto* nav = volumes->navigationController();
    ASSERT_TRUE(d.runUntil([&] { return nav->viewControllers().size() == 2; }, 10));
    auto top = std::dynamic_pointer_cast<ListAFPFileViewController>(nav->viewControllers().back());
    ASSERT_TRUE(top);
    ASSERT_TRUE(d.runUntil([&] { return top->isDone(); }, 30));
    EXPECT_EQ(top->volumeName(), "Media");
    EXPECT_EQ(top->title(), "Media");
    // "a/b.mkv" and ".." cannot be reached and are left out; a name that is not UTF-8 is read as Mac OS Roman.
    EXPECT_EQ(names(*top), (std::vector<std::string>{"Films", "bad\xCB\x87name.mkv"}));

    auto films = open("alice", "p@ss w:rd", "Media", "/Films");
    // Folders first (every folder, ".cache" too), then files without the dot files, by name.
    EXPECT_EQ(names(*films), (std::vector<std::string>{".cache", "B sub", "Été", "Amélie @ #1.m4a", "notes.txt", "zeta.mkv"}));
    const auto& amelie = films->dataSourceArray()[3];
    EXPECT_EQ(amelie["filePathString"].str(), "/Films/Ame\xCC\x81lie @ #1.m4a");
    EXPECT_EQ(amelie["volumeName"].str(), "Media");
    EXPECT_EQ(amelie["fileSizeNumber"].toInteger(), 1000);
    EXPECT_EQ(amelie["fileSizeString"].str(), "1000 bytes");
    films->sortFileBySortType(5);
    EXPECT_EQ(names(*films).at(3), "zeta.mkv");
    films->sortFileBySortType(6);  // "Default": the listing order
    EXPECT_EQ(names(*films).front(), ".cache");

    // One level deeper through the decomposed name.
    d.tapRowTitled("Été");
    ASSERT_TRUE(d.runUntil([&] { return films->navigationController()->viewControllers().size() == 2; }, 10));
    auto deeper = std::dynamic_pointer_cast<ListAFPFileViewController>(films->navigationController()->viewControllers().back());
    ASSERT_TRUE(d.runUntil([&] { return deeper->isDone(); }, 30));
    EXPECT_EQ(deeper->pathString(), ete());
    EXPECT_EQ(names(*deeper), (std::vector<std::string>{"plus loin", "un.mp3"}));
    EXPECT_EQ(deeper->dataSourceArray()[1]["filePathString"].str(), ete() + "/un.mp3");
}

TEST_F(AFPScreensTest, AWrongPasswordSaysSo) {
    auto b = open("alice", "wrong");
    EXPECT_TRUE(b->listingFailed());
    ASSERT_TRUE(env.driver().alert());
    EXPECT_EQ(env.driver().alert()->message(), "Wrong user name or password");
}

TEST_F(AFPScreensTest, FileActionsOfferWhatTheNameAllowsAndCopyAndQueueWithoutTheLogin) {
    auto films = open("alice", "p@ss w:rd", "Media", "/Films");
    auto& d = env.driver();
    d.tapRowTitled("Amélie @ #1.m4a");
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "Amélie @ #1.m4a");
    EXPECT_EQ(d.alert()->buttonTitles(),
              (std::vector<std::string>{"Cancel", "Download", "Play", "Play by iPod Plugin", "Copy URL"}));
    d.pressAlertButton("Copy URL");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "afp://" + address + "/Media/Films/Ame\xCC\x81lie @ #1.m4a");
    d.tapRowTitled("zeta.mkv");
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->buttonTitles(), (std::vector<std::string>{"Cancel", "Download", "Play", "Copy URL"}));
    d.pressAlertButton("Download");
    auto queue = DownAFPFileViewController::shared();
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().finished().size() == 1; }, 30));
    EXPECT_EQ(qvtest::readFile(queue->queue().folder() + "/zeta.mkv"), std::string(3000, 'z'));
    auto stored = defaults().objectForKey("afpDownloadingArray").toXMLPlist() + defaults().objectForKey("afpDownloadedArray").toXMLPlist();
    EXPECT_EQ(stored.find("p%40ss"), std::string::npos);
    EXPECT_EQ(stored.find("p@ss"), std::string::npos);
}

TEST_F(AFPScreensTest, AddQueuesTheChosenFilesOpensTheQueueAndLeavesEditing) {
    auto films = open("alice", "p@ss w:rd", "Media", "/Films");
    auto& d = env.driver();
    auto toolbar = [&] {
        auto screen = d.dumpScreen();
        auto at = screen.find("Toolbar [");
        return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
    };
    d.tapBarItem("Edit");
    EXPECT_EQ(toolbar(), "Toolbar [Add] [AFP Servers] [Downloads]");
    d.tapRowTitled("notes.txt");
    d.tapRowTitled("notes.txt");
    EXPECT_EQ(toolbar(), "Toolbar [Sort] [AFP Servers] [Downloads]");
    d.tapRowTitled("zeta.mkv");
    d.tapRowTitled("notes.txt");
    EXPECT_EQ(toolbar(), "Toolbar [Add] [AFP Servers] [Downloads]");
    auto queue = DownAFPFileViewController::shared();
    auto before = queue->queue().finished().size();
    d.tapBarItem("Add");
    auto* nav = films->navigationController();
    ASSERT_TRUE(d.runUntil([&] { return nav->viewControllers().back() == queue; }, 10));
    EXPECT_FALSE(films->isEditing());
    EXPECT_TRUE(films->tableView()->indexPathsForSelectedRows().empty());
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().finished().size() == before + 2; }, 30));
}

TEST_F(AFPScreensTest, PlayAllWritesThePlaylistOfTheTreeSubFoldersFirstWithoutCredentials) {
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    auto films = open("alice", "p@ss w:rd", "Media");
    auto& d = env.driver();
    d.tapAccessory(*d.indexPathOfRowTitled("Films"));
    ASSERT_TRUE(d.alert());
    d.pressAlertButton("Play all URLs in this directory");
    ASSERT_TRUE(d.runUntil([&] { return !films->lastPlaylist().empty(); }, 30));
    EXPECT_EQ(films->lastPlaylist(), DocumentDirectory::currentDocumentDirectory() + "/Playlist/AFP-Films.m3u");
    auto text = qvtest::readFile(films->lastPlaylist());
    auto at = [&](const std::string& s) { return text.find(s); };
    // Each sub-folder's files, fully expanded, before the folder's own; only playable names.
    EXPECT_EQ(text.rfind("#EXTM3U\n#EXTINF:0,trois.avi\nhttp://127.0.0.1:", 0), 0u) << text;
    EXPECT_LT(at("trois.avi"), at("deux.mp4"));
    EXPECT_LT(at("deux.mp4"), at("un.mp3"));
    EXPECT_LT(at("un.mp3"), at("Amélie @ #1.m4a"));
    EXPECT_LT(at("Amélie @ #1.m4a"), at("zeta.mkv"));
    EXPECT_EQ(at("notes.txt"), std::string::npos);
    EXPECT_EQ(at(".hidden"), std::string::npos);
    EXPECT_EQ(at("p@ss"), std::string::npos);
    EXPECT_EQ(at("p%40ss"), std::string::npos);
    EXPECT_EQ(at("alice"), std::string::npos);
    // Every line fetches its file through the relay, the name with "@" in it too.
    std::size_t from = 0;
    std::vector<std::string> bodies;
    while ((from = text.find("http://", from)) != std::string::npos) {
        auto line = text.substr(from, text.find('\n', from) - from);
        from += line.size();
        auto reply = qvtest::RawHttpClient::request(
            StreamRelay::shared().port(), "GET " + line.substr(line.find("/readfile")) + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(reply.status, 200);
        bodies.push_back(reply.body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"3", "2", "1", std::string(1000, 'a'), std::string(3000, 'z')}));
    StreamRelay::shared().stop();
}

TEST_F(AFPScreensTest, DownloadAllQueuesThePlayableFilesOfTheTree) {
    auto films = open("alice", "p@ss w:rd", "Media", "/Films");
    auto queue = DownAFPFileViewController::shared();
    auto& d = env.driver();
    auto before = queue->queue().finished().size();
    d.tapAccessory(*d.indexPathOfRowTitled("Été"));
    d.pressAlertButton("Download");
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().finished().size() == before + 2; }, 30));
    std::vector<std::string> got;
    for (auto i = before; i < queue->queue().finished().size(); ++i) got.push_back(queue->queue().finished()[i].str());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"deux.mp4", "un.mp3"}));
    // A folder with nothing playable says so.
    ::mkdir((media / "Films/B sub/empty").c_str(), 0755);
    auto sub = open("alice", "p@ss w:rd", "Media", "/Films/B sub");
    d.tapAccessory(*d.indexPathOfRowTitled("empty"));
    d.pressAlertButton("Download");
    ASSERT_TRUE(d.runUntil([&] { return d.alert() != nullptr; }, 30));
    EXPECT_EQ(d.alert()->message(), "There is no media files for downloading in this directory");
}

TEST_F(AFPScreensTest, TheEnginePlaysAMovieOfTheBrowserThroughTheRelayAndSeeks) {
    enginetest::MovieContent movie;
    movie.seconds = 10;
    movie.subtitles = {};
    enginetest::makeMovie(media / "Films/B sub/movie.mkv", movie);
    StreamRelay::shared().setAnyPort(true);
    ASSERT_TRUE(StreamRelay::shared().start());
    auto b = open("alice", "p@ss w:rd", "Media", "/Films/B sub");
    auto& d = env.driver();
    d.tapRowTitled("movie.mkv");
    d.pressAlertButton("Play");
    ASSERT_TRUE(d.runUntil([&] { return b->lastPlayer() != nullptr; }, 30));
    auto screen = std::dynamic_pointer_cast<QuorivistaMovieViewController>(b->lastPlayer());
    ASSERT_TRUE(screen && screen->url());
    auto u = screen->url()->absoluteString();
    EXPECT_EQ(u.find("p%40ss"), std::string::npos) << u;
    EXPECT_EQ(u.find("alice"), std::string::npos) << u;
    engine::Engine::setAudioOutput("adummy");
    enginetest::TestPlayer t;
    t.start(engine::Media::mediaWithURL(u));
    auto time = [&] { return t.player.time().value.value_or(0); };
    ASSERT_TRUE(enginetest::runUntil([&] { return t.player.isPlaying() && time() > 300 && t.sink->count() > 5; }, 60));
    t.player.setTime(7000);
    ASSERT_TRUE(enginetest::runUntil([&] { return time() >= 7000; }, 60)) << time();
    t.player.stop();
    StreamRelay::shared().stop();
}

TEST_F(AFPScreensTest, SavedServersOpenWithTheirLoginAndBlankFieldsMeanAGuest) {
    credentials::writeRecords("AFPinformationArray",
                              kit::Value::array({kit::Value::dictionary({{"serverAddress", address},
                                                                         {"userName", "alice"},
                                                                         {"passwd", "p@ss w:rd"}}),
                                                 kit::Value::dictionary({{"serverAddress", address + "/Media/Films"},
                                                                         {"userName", " "},
                                                                         {"passwd", " "}})}));
    // The settings store never holds the password.
    EXPECT_EQ(defaults().objectForKey("AFPinformationArray").toXMLPlist().find("p@ss"), std::string::npos);
    auto list = ListAFPServerViewController::shared();
    env.show(list);
    auto& d = env.driver();
    EXPECT_TRUE(d.indexPathOfRowTitled(address + "[AFP]"));
    EXPECT_EQ(d.indexPathOfRowTitled(address + "/Media/Films[AFP]")->row, 1);
    d.tapRowTitled(address + "[AFP]");
    ASSERT_TRUE(d.runUntil([&] { return list->listAFPFileViewController && list->listAFPFileViewController->isDone(); }, 30));
    auto first = list->listAFPFileViewController;
    EXPECT_EQ(first->currentDirString(), "afp://alice:p%40ss%20w%3Ard@" + address);
    EXPECT_EQ(names(*first), std::vector<std::string>{"Media"});
    EXPECT_EQ(first->title(), "Share Folders");
    // The same row again: the same browser.
    list->navigationController()->popToRootViewControllerAnimated(false);
    d.settle();
    d.tapRowTitled(address + "[AFP]");
    EXPECT_EQ(list->listAFPFileViewController, first);

    // A saved address with a path opens there; its single spaces log in as a guest.
    list->navigationController()->popToRootViewControllerAnimated(false);
    d.settle();
    d.tapRowTitled(address + "/Media/Films[AFP]");
    ASSERT_TRUE(d.runUntil([&] { return list->listAFPFileViewController != first && list->listAFPFileViewController->isDone(); }, 30));
    auto films = list->listAFPFileViewController;
    EXPECT_EQ(films->currentDirString(), "afp://:@" + address + "/Media/Films");
    EXPECT_EQ(names(*films).back(), "zeta.mkv");
    EXPECT_NE(server->log().find("ok guest"), std::string::npos) << server->log();
    // Its files download from that server too (its address holds the folder).
    auto queue = DownAFPFileViewController::shared();
    auto before = queue->queue().finished().size();
    d.tapRowTitled("zeta.mkv");
    d.pressAlertButton("Download");
    ASSERT_TRUE(d.runUntil([&] { return queue->queue().finished().size() == before + 1; }, 30));

    // Deleting a saved server.
    list->navigationController()->popToRootViewControllerAnimated(false);
    d.settle();
    d.swipeDeleteRow({0, 0});
    EXPECT_EQ(list->dataSourceArray().size(), 1u);
    EXPECT_EQ(list->oldSelectRow(), -1);
    EXPECT_EQ(credentials::readRecords("AFPinformationArray").size(), 1u);
}

TEST_F(AFPScreensTest, TheFormSavesWithSpacesForEmptyFieldsAndWarnsWithoutAnAddress) {
    auto list = ListAFPServerViewController::shared();
    env.show(list);
    auto& d = env.driver();
    d.tapBarItem(kit::BarButtonSystemItem::Add);
    auto* nav = list->navigationController();
    auto form = std::dynamic_pointer_cast<AddAFPServerViewController>(nav->viewControllers().back());
    ASSERT_TRUE(form);
    d.tapBarItem(kit::BarButtonSystemItem::Save);
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "Please check out the input information!");
    d.pressAlertButton("OK");
    d.typeText(*form->serverAddressField, "nas.local/Media");
    d.typeText(*form->passwdField, "only a password");
    d.tapBarItem(kit::BarButtonSystemItem::Save);
    auto saved = credentials::readRecords("AFPinformationArray");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.arr().front()["serverAddress"].str(), "nas.local/Media");
    EXPECT_EQ(saved.arr().front()["userName"].str(), " ");
    EXPECT_EQ(saved.arr().front()["passwd"].str(), "only a password");
    EXPECT_EQ(defaults().objectForKey("AFPinformationArray").toXMLPlist().find("only a password"), std::string::npos);
    ASSERT_TRUE(d.runUntil([&] { return nav->viewControllers().size() == 1; }, 10));
    EXPECT_EQ(list->dataSourceArray().size(), 1u);
    // Editing replaces the record; adding an equal one again keeps one.
    d.tapAccessory({0, 0});
    form = std::dynamic_pointer_cast<AddAFPServerViewController>(nav->viewControllers().back());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->passwdField->text(), "only a password");
    d.clearText(*form->userNameField);
    d.typeText(*form->userNameField, "bob");
    d.tapBarItem(kit::BarButtonSystemItem::Save);
    saved = credentials::readRecords("AFPinformationArray");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.arr().front()["userName"].str(), "bob");
}

TEST_F(AFPScreensTest, AFoundServerAsksForALoginOnceAndKeepsItInTheKeychain) {
    qvtest::AvahiDaemon avahi;
    ASSERT_EQ(avahi.error(), "");
    auto announced = avahi.publish("Fake Mac", "_afpovertcp._tcp", server->port());
    auto list = ListAFPServerViewController::shared();
    env.show(list);
    auto& d = env.driver();
    ASSERT_TRUE(d.runUntil([&] { return d.indexPathOfRowTitled("Fake Mac").has_value(); }, 30));
    auto* nav = list->navigationController();
    auto openedBrowser = [&] {
        return d.runUntil([&] {
            auto top = std::dynamic_pointer_cast<ListAFPFileViewController>(nav->viewControllers().back());
            return top && top->isDone();
        }, 30);
    };

    // "As Guest" with nothing typed: a guest, and nothing stored.
    d.tapRowTitled("Fake Mac");
    ASSERT_TRUE(d.runUntil([&] { return d.alert() != nullptr; }, 30));
    d.pressAlertButton("As Guest");
    ASSERT_TRUE(openedBrowser());
    EXPECT_NE(server->log().find("ok guest"), std::string::npos);
    EXPECT_TRUE(credentials::readItems("afpAutoServer", 2).isNull() ||
                credentials::readItems("afpAutoServer", 2).dict().empty());
    nav->popToRootViewControllerAnimated(false);
    d.settle();

    // "Connect" keeps the login; the next open needs no prompt.
    d.tapRowTitled("Fake Mac");
    ASSERT_TRUE(d.runUntil([&] { return d.alert() != nullptr; }, 30));
    d.typeText(*d.alert()->textFieldAtIndex(0), "alice");
    d.typeText(*d.alert()->textFieldAtIndex(1), "p@ss w:rd");
    d.pressAlertButton("Connect");
    ASSERT_TRUE(openedBrowser());
    auto browser = std::dynamic_pointer_cast<ListAFPFileViewController>(nav->viewControllers().back());
    EXPECT_EQ(names(*browser), std::vector<std::string>{"Media"});
    EXPECT_EQ(browser->currentDirString(), "afp://alice:p%40ss%20w%3Ard@" + address);
    auto entry = credentials::readItems("afpAutoServer", 2)["127.0.0.1"];
    EXPECT_EQ(entry[1].str(), "alice");
    EXPECT_EQ(entry[2].str(), "p@ss w:rd");
    EXPECT_EQ(defaults().objectForKey("afpAutoServer").toXMLPlist().find("p@ss"), std::string::npos);
    nav->popToRootViewControllerAnimated(false);
    d.settle();
    d.tapRowTitled("Fake Mac");
    ASSERT_TRUE(openedBrowser());
    EXPECT_FALSE(d.alert());
    nav->popToRootViewControllerAnimated(false);
    d.settle();

    // Deleting the found server forgets its login; the row goes until a search finds it again
    // (the one the list started on showing again has done its first round).
    ASSERT_TRUE(d.runUntil([&] { return list->initialWaitOver() && d.indexPathOfRowTitled("Fake Mac").has_value(); }, 30));
    d.swipeDeleteRow(*d.indexPathOfRowTitled("Fake Mac"));
    ASSERT_TRUE(d.runUntil([&] { return !d.indexPathOfRowTitled("Fake Mac").has_value(); }, 30));
    auto left = credentials::readItems("afpAutoServer", 2);
    EXPECT_FALSE(left.isDictionary() && left.contains("127.0.0.1"));
}
