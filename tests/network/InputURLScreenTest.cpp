#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/player/MainViewController.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/player/VideoPlayerViewController.h"
#include "app/shell/InputURLController.h"
#include "app/shell/RecentURLList.h"
#include "engine/Engine.h"
#include "engine/MediaPlayer.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/Player.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toolbar.h"
#include "tests/support/HttpFolderServer.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/UIEnvironment.h"

namespace {

namespace fs = std::filesystem;

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }

kit::Value entry(const std::string& name, const std::string& path) {
    return kit::Value::dictionary({{"recentURLName", name}, {"recentURLPath", path}});
}

// The stream-URL entry pushed over a list screen, as the Network menu pushes it.
class InputURL : public ::testing::Test {
protected:
    explicit InputURL(bool fakeClock = true) : env("tablet", fakeClock) {
        kit::Player::setAudioSinkFactory("fakesink");
        engine::Engine::setAudioOutput("adummy");
        store().setObject("HUDDisappearTime", kit::Value("Never"));
        root = std::make_shared<kit::ViewController>();
        nav = env.show(root);
    }
    ~InputURL() override {
        if (nav->viewControllers().size() > 1) {
            nav->popToRootViewControllerAnimated(false);
            env.driver().settle();
        }
        screen.reset();
        kit::RunLoop::main().runFor(0.05);
    }

    InputURLController& open() {
        screen = std::make_shared<InputURLController>();
        nav->pushViewController(screen, false);
        driver().settle();
        return *screen;
    }
    kit::testing::Driver& driver() { return env.driver(); }
    kit::TableView& table() { return *screen->urlTableView; }
    kit::ViewController* top() { return nav->topViewController().get(); }
    static kit::Value stored() { return store().objectForKey("RecentSearchesKeyDictionary"); }

    void type(const std::string& text) {
        driver().clearText(*screen->URLTextField);
        driver().typeText(*screen->URLTextField, text);
    }
    void typeAndReturn(const std::string& text) {
        type(text);
        driver().pressReturn(*screen->URLTextField);
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        for (int r = 0; r < table().numberOfRowsInSection(0); ++r) {
            driver().scrollToRow({0, r}, &table());
            auto cell = table().cellForRowAtIndexPath({0, r});
            out.push_back(cell ? cell->textLabel()->text() : "<no cell>");
        }
        return out;
    }
    // The items of the bottom toolbar as a person reads them.
    std::vector<std::string> toolbarItems() {
        std::vector<std::string> out;
        for (auto& item : screen->toolBar->items())
            if (!item->isSpace()) out.push_back(item->displayTitle());
        return out;
    }
    void tapToolbarItem(const std::string& title) {
        auto& bar = *screen->toolBar;
        for (std::size_t k = 0; k < bar.items().size(); ++k)
            if (!bar.items()[k]->isSpace() && bar.items()[k]->displayTitle() == title)
                return driver().tapAt(bar.convertRectToView(bar.frameForItem(k), nullptr).center());
        FAIL() << "no toolbar item " << title;
    }
    void answerTwoFields(const std::string& first, const std::string& second, const std::string& button = "OK") {
        auto alert = driver().alert();
        ASSERT_TRUE(alert);
        driver().clearText(*alert->textFieldAtIndex(0));
        driver().typeText(*alert->textFieldAtIndex(0), first);
        driver().clearText(*alert->textFieldAtIndex(1));
        driver().typeText(*alert->textFieldAtIndex(1), second);
        driver().pressAlertButton(button);
    }
    void expectNotice(const std::string& message) {
        auto alert = driver().alert();
        ASSERT_TRUE(alert) << "expected the notice " << message;
        EXPECT_EQ(alert->title(), "Notice");
        EXPECT_EQ(alert->message(), message);
        driver().pressAlertButton("OK");
    }

    qvtest::UIEnvironment env;
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<InputURLController> screen;
};

class InputURLPlaying : public InputURL {
protected:
    InputURLPlaying() : InputURL(/*fakeClock=*/false) {}
};

}  // namespace

// Typing an address records it at the front under the text after "://" and hands it to the engine
// player with no file path; an address already there moves to the front under its old name.
TEST_F(InputURL, TypedAddressesAreRecordedAndHandedToTheEnginePlayer) {
    store().setObject("RecentSearchesKeyDictionary", kit::Value::array({entry("My camera", "rtsp://127.0.0.1:9/cam")}));
    open();
    EXPECT_EQ(rowNames(), std::vector<std::string>{"My camera"});
    EXPECT_EQ(screen->URLTextField->placeholder(), "URL");

    typeAndReturn("rtsp://127.0.0.1:9/live");
    auto* player = dynamic_cast<QuorivistaMovieViewController*>(top());
    ASSERT_TRUE(player) << driver().dumpScreen();
    EXPECT_EQ(player->url()->absoluteString(), "rtsp://127.0.0.1:9/live");
    EXPECT_EQ(player->filePath(), std::nullopt);
    EXPECT_FALSE(player->isBrowserFile());
    EXPECT_TRUE(player->isM3UOrDirURL());
    EXPECT_EQ(stored(), kit::Value::array({entry("127.0.0.1:9/live", "rtsp://127.0.0.1:9/live"),
                                           entry("My camera", "rtsp://127.0.0.1:9/cam")}));

    nav->popToViewController(screen.get(), false);
    driver().settle();
    typeAndReturn("rtsp://127.0.0.1:9/cam");
    EXPECT_EQ(stored(), kit::Value::array({entry("My camera", "rtsp://127.0.0.1:9/cam"),
                                           entry("127.0.0.1:9/live", "rtsp://127.0.0.1:9/live")}));
    nav->popToViewController(screen.get(), false);
    driver().settle();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"My camera", "127.0.0.1:9/live"}));

    // A blank is escaped once, in the field, the list and the hand-over alike.
    typeAndReturn("http://127.0.0.1:9/my film.mp4");
    player = dynamic_cast<QuorivistaMovieViewController*>(top());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url()->absoluteString(), "http://127.0.0.1:9/my%20film.mp4");
    EXPECT_EQ(stored().at(0), entry("127.0.0.1:9/my%20film.mp4", "http://127.0.0.1:9/my%20film.mp4"));
}

// Which player a typed address goes to: ".m3u8" at the end of the address (any case) to the
// second player, every other address of any scheme to the engine player.
TEST_F(InputURL, TypedAddressesGoToThePlayerTheirKindAsksFor) {
    struct Case {
        std::string typed;
        bool second;
    };
    open();
    for (const auto& c : {
             Case{"http://127.0.0.1:9/live/index.m3u8", true},
             Case{"HTTPS://127.0.0.1:9/LIVE/INDEX.M3U8", true},
             Case{"http://127.0.0.1:9/index.m3u8?token=1", false},
             Case{"http://127.0.0.1:9/a.m3u", false},
             Case{"rtsp://127.0.0.1:9/live", false},
             Case{"mms://127.0.0.1:9/stream", false},
             Case{"udp://@127.0.0.1:9", false},
             Case{"ftp://127.0.0.1:9/a.mkv", false},
             Case{"smb://127.0.0.1/share/a.avi", false},
         }) {
        SCOPED_TRACE(c.typed);
        typeAndReturn(c.typed);
        auto* shown = top();
        if (c.second) {
            auto* second = dynamic_cast<MainViewController*>(shown);
            ASSERT_TRUE(second) << driver().dumpScreen();
            EXPECT_EQ(second->filePath(), c.typed);
        } else {
            auto* engine = dynamic_cast<QuorivistaMovieViewController*>(shown);
            ASSERT_TRUE(engine) << driver().dumpScreen();
            EXPECT_EQ(engine->url()->absoluteString(), c.typed);
        }
        EXPECT_EQ(recenturls::pathOf(stored().at(0)), c.typed);
        nav->popToViewController(screen.get(), false);
        driver().settle();
    }
}

// Hostile and empty input: nothing without "://" is recorded or played; a path that climbs out
// of the media root is refused the same way; credentials are played but never stored or shown.
TEST_F(InputURL, BadInputIsRefusedAndCredentialsAreNeverKept) {
    open();
    for (const std::string text : {"", "   ", "www.example.org/a.mp4", "1://../../../etc/passwd"}) {
        SCOPED_TRACE(text);
        typeAndReturn(text);
        expectNotice("Please input valid URL!");
        EXPECT_EQ(top(), screen.get());
        EXPECT_TRUE(stored().isNull() || stored().empty());
    }

    typeAndReturn("http://admin:s3cret@127.0.0.1:9/cam.mp4");
    auto* player = dynamic_cast<QuorivistaMovieViewController*>(top());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url()->absoluteString(), "http://admin:s3cret@127.0.0.1:9/cam.mp4") << "played with them";
    EXPECT_EQ(player->filenameView->text(), "127.0.0.1:9/cam.mp4") << "the player shows the entry's name";
    EXPECT_EQ(stored(), kit::Value::array({entry("127.0.0.1:9/cam.mp4", "http://127.0.0.1:9/cam.mp4")}));
    nav->popToViewController(screen.get(), false);
    driver().settle();
    EXPECT_EQ(stored().debugDescription().find("s3cret"), std::string::npos);

    // Added by hand: a name or address with a login loses it too; a very long name is kept whole
    // and shown cut with an ellipsis.
    const std::string longName(5000, 'n');
    tapToolbarItem("Add");
    answerTwoFields("cam http://root:toor@127.0.0.1/x", "rtsp://root:toor@127.0.0.1:9/y");
    tapToolbarItem("Add");
    answerTwoFields(longName, "http://127.0.0.1:9/long.mp4");
    EXPECT_EQ(stored().at(0), entry(longName, "http://127.0.0.1:9/long.mp4"));
    EXPECT_EQ(stored().at(1), entry("cam http://127.0.0.1/x", "rtsp://127.0.0.1:9/y"));
    EXPECT_EQ(stored().debugDescription().find("toor"), std::string::npos);
    auto cell = table().cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->lineBreakMode(), kit::LineBreakMode::TruncateTail);
    EXPECT_LE(cell->textLabel()->frame().maxX(), cell->bounds().width());

    // An entry needs an address; one without a name gets the default name.
    tapToolbarItem("Add");
    answerTwoFields("nameless", "");
    expectNotice("Please input valid URL!");
    tapToolbarItem("Add");
    answerTwoFields("", "mms://127.0.0.1:9/s");
    EXPECT_EQ(stored().at(0), entry("127.0.0.1:9/s", "mms://127.0.0.1:9/s"));
    EXPECT_EQ(stored().size(), 4u);
}

// Entries made by hand: a duplicate address is refused, an escaped address is stored as typed;
// renaming, deleting one, swiping one away and clearing all are kept in the settings store.
TEST_F(InputURL, EditsOfTheListArePersisted) {
    open();
    tapToolbarItem("Add");
    answerTwoFields("Radio", "http://127.0.0.1:9/a%20b.mp3");
    tapToolbarItem("Add");
    answerTwoFields("News", "http://127.0.0.1:9/news.m3u8");
    tapToolbarItem("Add");
    answerTwoFields("Again", "http://127.0.0.1:9/a%20b.mp3");
    expectNotice("The URL already exists");
    tapToolbarItem("Add");
    answerTwoFields("Third", "rtsp://127.0.0.1:9/c");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Third", "News", "Radio"}));
    EXPECT_EQ(stored().at(2), entry("Radio", "http://127.0.0.1:9/a%20b.mp3"));

    // Edit mode: one entry can be selected; tapping it again selects none.
    driver().tapBarItem("Edit");
    EXPECT_EQ(toolbarItems(), (std::vector<std::string>{"Add", "Trash"}));
    driver().tapRow({0, 1}, &table());
    EXPECT_EQ(toolbarItems(), (std::vector<std::string>{"Add", "Edit", "Trash"}));
    EXPECT_EQ(table().cellForRowAtIndexPath({0, 1})->imageView()->image()->name(), "Selected");
    EXPECT_EQ(table().cellForRowAtIndexPath({0, 0})->imageView()->image()->name(), "Unselected");
    driver().tapRow({0, 1}, &table());
    EXPECT_EQ(toolbarItems(), (std::vector<std::string>{"Add", "Trash"}));
    EXPECT_EQ(table().cellForRowAtIndexPath({0, 1})->imageView()->image()->name(), "Unselected");
    tapToolbarItem("Trash");  // nothing selected: nothing asked
    EXPECT_FALSE(driver().alert());

    // Rename the selected entry; rotation waits while the alert is up.
    driver().tapRow({0, 1}, &table());
    tapToolbarItem("Edit");
    ASSERT_TRUE(driver().alert());
    EXPECT_EQ(driver().alert()->textFieldAtIndex(0)->text(), "News");
    EXPECT_EQ(driver().alert()->textFieldAtIndex(1)->text(), "http://127.0.0.1:9/news.m3u8");
    EXPECT_FALSE(screen->shouldAutorotate());
    answerTwoFields("Evening news", "http://127.0.0.1:9/evening news.m3u8");
    EXPECT_TRUE(screen->shouldAutorotate());
    EXPECT_EQ(stored().at(1), entry("Evening news", "http://127.0.0.1:9/evening%20news.m3u8"));
    EXPECT_EQ(table().cellForRowAtIndexPath({0, 1})->imageView()->image()->name(), "Selected");

    // Delete the selected entry.
    tapToolbarItem("Trash");
    ASSERT_TRUE(driver().alert());
    EXPECT_EQ(driver().alert()->title(), "Clear the URL in the list?");
    driver().pressAlertButton("OK");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Third", "Radio"}));
    EXPECT_EQ(toolbarItems(), (std::vector<std::string>{"Add", "Trash"}));
    driver().tapBarItem("Done");
    EXPECT_FALSE(table().isEditing());

    // A swipe removes its row.
    driver().swipeDeleteRow({0, 0}, &table());
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Radio"});
    EXPECT_EQ(stored(), kit::Value::array({entry("Radio", "http://127.0.0.1:9/a%20b.mp3")}));

    // The list survives a relaunch (the store read back from its file) and a new visit.
    store().synchronize();
    const std::string file = store().filePath();
    store().removeAll();
    store().open(file);
    nav->popToRootViewControllerAnimated(false);
    driver().settle();
    open();
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Radio"});

    // Trash outside edit mode asks to clear all.
    type("Rad");
    tapToolbarItem("Trash");
    ASSERT_TRUE(driver().alert());
    EXPECT_EQ(driver().alert()->title(), "Clear all URLs in the list?");
    driver().pressAlertButton("Cancel");
    EXPECT_EQ(stored().size(), 1u);
    tapToolbarItem("Trash");
    driver().pressAlertButton("OK");
    EXPECT_EQ(stored(), kit::Value::array());
    EXPECT_EQ(screen->URLTextField->text(), "");
    EXPECT_EQ(table().numberOfRowsInSection(0), 0);
}

// Typing filters the rows by the start of their names, case-sensitively; the older list is
// converted on the first load, its entries first.
TEST_F(InputURL, FilterAndTheOlderList) {
    store().setObject("RecentSearchesKey",
                      kit::Value::array({kit::Value("http://127.0.0.1/one.mp4"), kit::Value("rtsp://u:p@127.0.0.1/two")}));
    store().setObject("RecentSearchesKeyDictionary", kit::Value::array({entry("cam", "rtsp://127.0.0.1/cam")}));
    open();
    EXPECT_FALSE(store().hasKey("RecentSearchesKey"));
    EXPECT_EQ(stored(), kit::Value::array({entry("127.0.0.1/one.mp4", "http://127.0.0.1/one.mp4"),
                                           entry("127.0.0.1/two", "rtsp://127.0.0.1/two"),
                                           entry("cam", "rtsp://127.0.0.1/cam")}));
    store().setObject("RecentSearchesKeyDictionary",
                      kit::Value::array({entry("cam one", "rtsp://127.0.0.1/1"), entry("Cam two", "rtsp://127.0.0.1/2"),
                                         entry("camera", "rtsp://127.0.0.1/3")}));
    nav->popToRootViewControllerAnimated(false);
    driver().settle();
    open();
    type("cam");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"cam one", "camera"}));
    type("");
    EXPECT_EQ(rowNames().size(), 3u);
}

// ".m3u8" typed goes to the second player, which plays the HLS stream from a loopback server; an
// HLS entry tapped, and any other address, goes to the engine player, which plays it.
TEST_F(InputURLPlaying, HLSGoesToTheSecondPlayerAndEverythingElseToTheEnginePlayer) {
    qvtest::TempDir served;
    qvtest::makeHLS(served.path(), qvtest::MediaContent{3.0});
    qvtest::MediaContent clip;
    clip.seconds = 3.0;
    qvtest::makeMedia(served / "clip.mkv", "mkv", clip);
    qvtest::HttpFolderServer server(served.path());
    ASSERT_NE(server.port(), 0) << server.banner();
    const std::string hls = server.url("index.m3u8");
    open();

    typeAndReturn(hls);
    auto* second = dynamic_cast<MainViewController*>(top());
    ASSERT_TRUE(second) << driver().dumpScreen();
    EXPECT_EQ(second->filePath(), hls);
    EXPECT_EQ(second->delegate(), screen.get());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    ASSERT_TRUE(driver().runUntil(
        [&] {
            auto url = second->myPlayerViewController ? second->myPlayerViewController->URL() : std::nullopt;
            return url && url->absoluteString() == hls && second->isPlaying;
        },
        30))
        << "the second player plays the stream";
    nav->popToViewController(screen.get(), false);
    driver().settle();
    EXPECT_FALSE(nav->isNavigationBarHidden()) << "back with its bar, and so its way back";

    auto enginePlays = [&](const std::string& url) {
        auto* player = dynamic_cast<QuorivistaMovieViewController*>(top());
        if (!player) return ::testing::AssertionFailure() << "no engine player on top\n" << driver().dumpScreen();
        const bool playing = driver().runUntil(
            [&] {
                auto media = player->_mediaPlayer ? player->_mediaPlayer->media() : nullptr;
                return media && media->url() == url && player->_mediaPlayer->state() == engine::MediaPlayerState::Playing;
            },
            30);
        return playing ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the engine does not play " << url;
    };

    // A tapped HLS entry goes to the engine player. (At an address where nothing answers: libvlc's
    // HLS modules read and free memory in ways AddressSanitizer stops a test for.)
    tapToolbarItem("Add");
    answerTwoFields("Live", "http://127.0.0.1:9/live/index.m3u8");
    driver().tapRow({0, 0}, &table());
    auto* engine = dynamic_cast<QuorivistaMovieViewController*>(top());
    ASSERT_TRUE(engine) << driver().dumpScreen();
    EXPECT_EQ(engine->url()->absoluteString(), "http://127.0.0.1:9/live/index.m3u8");
    EXPECT_EQ(engine->filePath(), std::nullopt);
    nav->popToViewController(screen.get(), false);
    driver().settle();
    EXPECT_EQ(screen->URLTextField->text(), "Live");

    typeAndReturn(server.url("clip.mkv"));
    EXPECT_TRUE(enginePlays(server.url("clip.mkv")));
}
