#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/player/QuorivistaMovieViewController.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "tests/web/BrowserFixture.h"

using ::testing::ElementsAre;
using webtest::Browser;

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
}  // namespace

// Stream and share addresses are offered for playing or copying, never loaded; what is copied or
// shown carries no login.
TEST_F(Browser, StreamAndShareLinksOfferPlayAndCopyAndLeaveThePage) {
    struct Case {
        std::string link, url;
    };
    for (const auto& c : std::vector<Case>{{"Live camera", "rtsp://127.0.0.1:8554/live"},
                                           {"Share film", "smb://127.0.0.1/share/film.mkv"},
                                           {"MMS stream", "mms://127.0.0.1/stream"}}) {
        SCOPED_TRACE(c.link);
        tapLink(c.link);
        auto sheet = driver().actionSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), c.url);
        EXPECT_THAT(sheetButtons(), ElementsAre("Play", "Copy URL", "Cancel"));
        EXPECT_EQ(web().actionSheetTag, "playOrCopyAction");
        driver().pressActionSheetButton("Copy URL");
        EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), c.url);
        EXPECT_EQ(web().title(), "Media links");
        EXPECT_FALSE(web()._webView->isLoading());
    }
    // An address typed with a login is shown and copied without it.
    web().basicCheckWithURLString("rtsp://cam:pw@127.0.0.1:8554/live");
    ASSERT_TRUE(driver().actionSheet());
    EXPECT_EQ(driver().actionSheet()->title(), "rtsp://127.0.0.1:8554/live");
    driver().pressActionSheetButton("Copy URL");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), "rtsp://127.0.0.1:8554/live");

    // "Play" opens the player screen with the address; coming back loads the home page again.
    tapLink("Live camera");
    int homeLoads = requestsFor("/index.html");
    driver().pressActionSheetButton("Play");
    auto* player = dynamic_cast<QuorivistaMovieViewController*>(top());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url()->absoluteString(), "rtsp://127.0.0.1:8554/live");
    EXPECT_TRUE(player->isBrowserFile());
    nav->popViewControllerAnimated(false);
    waitForTitle("Media links");
    EXPECT_TRUE(waitFor([&] { return requestsFor("/index.html") == homeLoads + 1; }));
}

TEST_F(Browser, AnUpperCaseMP4WithAQueryOffersThePlatformPlayerAndCancelCopiesNothing) {
    int copies = kit::Pasteboard::generalPasteboard().changeCount();
    tapLink("Clip");
    ASSERT_TRUE(driver().actionSheet());
    EXPECT_EQ(driver().actionSheet()->title(), site.url("/media/CLIP.MP4?x=1"));
    EXPECT_THAT(sheetButtons(), ElementsAre("Play", "Play by iPod Plugin", "Download", "Copy URL", "Cancel"));
    driver().pressActionSheetButton("Cancel");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().changeCount(), copies);
    EXPECT_EQ(requestsFor("/media/CLIP.MP4?x=1"), 0) << "the web view does not load it";

    // The platform's player plays it over the browser, without the bar, until it leaves.
    tapLink("Clip");
    driver().pressActionSheetButton("Play by iPod Plugin");
    ASSERT_TRUE(web().moviePlayer);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    web().moviePlayer->setFullscreenAnimated(false, false);
    driver().settle();
    EXPECT_FALSE(web().moviePlayer);
    EXPECT_FALSE(nav->isNavigationBarHidden());

    // Downloaded from its sheet after a page whose answer named a file: its own name.
    load(site.url("/dl/quoted"));
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    driver().pressActionSheetButton("Cancel");
    tapLink("Clip");
    driver().pressActionSheetButton("Download");
    ASSERT_EQ(downloads().queue().pendingCount() + downloads().queue().finished().size(), 1u);
    EXPECT_TRUE(waitFor([&] { return downloads().queue().finished().size() == 1; }));
    EXPECT_EQ(downloads().queue().finished()[0]["Filename"].toText(), "CLIP.MP4");
    EXPECT_EQ(downloads().queue().finished()[0]["URL"].toText(), site.url("/media/CLIP.MP4?x=1"));
}

// A file that is no page is loaded, and offered once per address in a row.
TEST_F(Browser, AMatroskaLinkIsOfferedOnceUntilAnotherAddressWas) {
    tapLink("Movie");
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    EXPECT_EQ(driver().actionSheet()->title(), site.url("/media/movie.mkv"));
    EXPECT_THAT(sheetButtons(), ElementsAre("Download", "Play", "Copy URL", "Cancel"));
    EXPECT_EQ(web().actionSheetTag, "downloadOrPlayOrCopy");
    driver().pressActionSheetButton("Cancel");
    waitForTitle("Media links");
    EXPECT_EQ(defaults().stringForKey("previousURLString"), site.url("/media/movie.mkv"));

    int before = requestsFor("/media/movie.mkv");
    tapLink("Movie");
    ASSERT_TRUE(waitFor([&] { return requestsFor("/media/movie.mkv") == before + 1 && !web()._webView->isLoading(); }));
    driver().settle();
    EXPECT_FALSE(driver().actionSheet()) << "offered once in a row";

    tapLink("Other movie");
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    driver().pressActionSheetButton("Cancel");
    tapLink("Movie");
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    driver().pressActionSheetButton("Copy URL");
    EXPECT_EQ(kit::Pasteboard::generalPasteboard().string(), site.url("/media/movie.mkv"));
    EXPECT_EQ(web().title(), "Media links") << "the page stays";
}

TEST_F(Browser, TheAddressFieldLoadsWhatIsTypedAsAWebAddress) {
    auto field = web().URLTextField;
    int requests = int(site.requests().size());
    driver().clearText(*field);
    driver().pressReturn(*field);
    driver().settle();
    EXPECT_EQ(int(site.requests().size()), requests) << "an empty field does nothing";
    EXPECT_FALSE(web()._webView->isLoading());

    driver().typeText(*field, "127.0.0.1:" + std::to_string(site.port()) + "/page/2.html  ");
    driver().pressReturn(*field);
    waitForTitle("Page 2");
    EXPECT_EQ(web()._webView->currentURL(), site.url("/page/2.html"));
    EXPECT_EQ(field->text(), site.url("/page/2.html"));
    EXPECT_TRUE(web()._backButton->isEnabled());
    EXPECT_FALSE(web()._forwardButton->isEnabled());
    web().backAction();
    waitForTitle("Media links");
    EXPECT_TRUE(web()._forwardButton->isEnabled());
}

TEST_F(Browser, RedirectsAndFramesAreExaminedStepByStep) {
    tapLink("Redirect chain");
    waitForTitle("Page 9");
    EXPECT_EQ(web().URLTextField->text(), site.url("/page/9.html"));
    EXPECT_EQ(requestsFor("/redirect/0"), 1);

    // A redirect to a stream: offered, and the page stays.
    load(site.url("/redirect-to-rtsp"));
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    EXPECT_EQ(driver().actionSheet()->title(), "rtsp://127.0.0.1:8554/redirected");
    driver().pressActionSheetButton("Cancel");
    ASSERT_TRUE(waitFor([&] { return !web()._webView->isLoading(); }));
    EXPECT_EQ(web().title(), "Page 9");

    // A frame of a stream is offered; the page and its other frame load.
    load(site.url("/frames.html"));
    waitForTitle("Frames");
    ASSERT_TRUE(driver().actionSheet());
    EXPECT_EQ(driver().actionSheet()->title(), "rtsp://127.0.0.1:8554/framecam");
    EXPECT_EQ(requestsFor("/page/1.html"), 1);
    driver().pressActionSheetButton("Cancel");
    // A frame that is no page is offered too.
    load(site.url("/iframes.html"));
    waitForTitle("Inline frames");
    ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
    EXPECT_EQ(driver().actionSheet()->title(), site.url("/media/inframe.mkv"));
}

TEST_F(Browser, TheToolbarShowsStopWhileAPageLoads) {
    auto items = web()._toolbar->items();
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0]->tag(), 2);
    EXPECT_EQ(items[2]->tag(), 1);
    EXPECT_EQ(items[4]->systemItem(), kit::BarButtonSystemItem::Refresh);
    EXPECT_EQ(items[6]->systemItem(), kit::BarButtonSystemItem::Bookmarks);
    EXPECT_EQ(items[8]->systemItem(), kit::BarButtonSystemItem::Organize);
    EXPECT_EQ(items[10]->systemItem(), kit::BarButtonSystemItem::Action);
    ASSERT_TRUE(web()._webView->followLink("Page one"));
    EXPECT_EQ(web()._toolbar->items()[4]->systemItem(), kit::BarButtonSystemItem::Stop);
    EXPECT_EQ(web()._toolbar->items()[4]->tag(), 3);
    waitForTitle("Page 1");
    EXPECT_EQ(web()._toolbar->items()[4]->systemItem(), kit::BarButtonSystemItem::Refresh);
}

TEST_F(Browser, ThePageBecomesTheHomePageAndOpensInTheDesktopBrowser) {
    tapLink("Page one");
    waitForTitle("Page 1");
    web().shareAction();
    EXPECT_THAT(sheetButtons(), ElementsAre("Open in Safari", "Add Bookmark", "Goto Download Folder", "Set as Home Page",
                                            "Cancel"));
    driver().pressActionSheetButton("Set as Home Page");
    EXPECT_EQ(defaults().stringForKey(settings::kCurrentURL), site.url("/page/1.html"));
    EXPECT_EQ(defaults().stringForKey(settings::kHomePageOpt), "1");

    web().shareAction();
    driver().pressActionSheetButton("Open in Safari");
    EXPECT_THAT(opened, ElementsAre(site.url("/page/1.html")));
    // Only web pages leave for the desktop.
    for (const char* text : {"ftp://127.0.0.1/a", "javascript:alert(1)", "file:///etc/passwd"}) {
        web().URLTextField->setText(text);
        web().shareAction();
        driver().pressActionSheetButton("Open in Safari");
    }
    EXPECT_EQ(opened.size(), 1u);

    // "Goto Download Folder" without a password: the home screen is told and comes back.
    bool told = false;
    int token = 0;
    kit::NotificationCenter::defaultCenter().addObserver(&token, "gotoDownloadFolder", nullptr,
                                                         [&](const kit::Notification&) { told = true; });
    web().shareAction();
    driver().pressActionSheetButton("Goto Download Folder");
    driver().settle();
    kit::NotificationCenter::defaultCenter().removeObserver(&token);
    EXPECT_TRUE(told);
    EXPECT_EQ(top(), first.get());
}

TEST_F(Browser, TheDownloadScreenAndBackDoNotReloadTheHomePage) {
    tapLink("Page one");
    waitForTitle("Page 1");
    int homeLoads = requestsFor("/index.html");
    web().viewDownload();
    driver().settle();
    EXPECT_EQ(top()->className(), "DownloadTableViewController");
    EXPECT_EQ(driver().title(), "Download");
    nav->popViewControllerAnimated(false);
    driver().settle();
    EXPECT_EQ(web().title(), "Page 1");
    EXPECT_EQ(requestsFor("/index.html"), homeLoads);
}
