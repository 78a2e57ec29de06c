#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/web/AddBookmarkViewController.h"
#include "app/web/BookmarkViewController.h"
#include "app/web/BrowserLists.h"
#include "app/web/HistoryViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "tests/web/BrowserFixture.h"

using ::testing::ElementsAre;
using webtest::Browser;

namespace {

// The file as another property-list reader finds it: plistutil turns it into a binary list, which
// must read back as the same value.
kit::Value throughPlistutil(const std::string& path) {
    qvtest::TempDir tmp;
    EXPECT_EQ(qvtest::run("plistutil -i '" + path + "' -o '" + (tmp / "copy.bplist") + "' -f bin"), 0);
    auto v = kit::Value::readFile(tmp / "copy.bplist");
    EXPECT_TRUE(v);
    return v ? *v : kit::Value();
}

kit::Value entry(const std::string& titleKey, const std::string& title, const std::string& urlKey,
                 const std::string& url) {
    return kit::Value::dictionary({{titleKey, kit::Value(title)}, {urlKey, kit::Value(url)}});
}

class Lists : public Browser {
protected:
    // The texts of the front table's rows, section after section.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        auto table = driver().tableView();
        if (!table) return out;
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                out.push_back(table->dataSource()->tableViewCellForRowAtIndexPath(*table, {s, r})->textLabel()->text());
        return out;
    }
    // The bookmark modal, opened from the toolbar.
    BookmarkViewController& openBookmarks() {
        web().viewBookmark();
        driver().settle();
        auto* list = driver().screen<BookmarkViewController>();
        EXPECT_TRUE(list) << driver().dumpScreen();
        return *list;
    }
    void addBookmarkNamed(const std::string& title) {
        web().shareAction();
        driver().pressActionSheetButton("Add Bookmark");
        auto* form = driver().screen<AddBookmarkViewController>();
        ASSERT_TRUE(form) << driver().dumpScreen();
        if (!title.empty()) {
            driver().clearText(*form->URLTextField);
            driver().typeText(*form->URLTextField, title);
        }
        driver().tapBarItem("Done");
        EXPECT_EQ(top(), browser.get());
    }
};

}  // namespace

TEST_F(Lists, VisitedPagesAreRecordedNewestFirstWhenTheyAreLeft) {
    // The file is made (an empty list) when the browser is first shown.
    EXPECT_EQ(throughPlistutil(web::historyFile()), kit::Value::array());
    tapLink("Page one");
    waitForTitle("Page 1");
    tapLink("Home");
    waitForTitle("Media links");
    tapLink("Page one");
    waitForTitle("Page 1");
    const kit::Value expected = kit::Value::array({
        entry("historyTitle", "Media links", "historyURL", site.url("/index.html")),
        entry("historyTitle", "Page 1", "historyURL", site.url("/page/1.html")),
        entry("historyTitle", "Media links", "historyURL", site.url("/index.html")),
    });
    EXPECT_EQ(throughPlistutil(web::historyFile()), expected);

    // The history list shows them; a chosen one closes the modal and loads.
    openBookmarks();
    driver().tapRowTitled("History");
    auto* history = driver().screen<HistoryViewController>();
    ASSERT_TRUE(history);
    EXPECT_EQ(driver().title(), "History");
    EXPECT_THAT(rows(), ElementsAre("Media links", "Page 1", "Media links"));
    ASSERT_TRUE(history->toolbar->superview());
    EXPECT_EQ(history->toolbar->frame().height(), 44);
    EXPECT_EQ(history->tableView()->contentInset().bottom, 44);
    driver().tapRow({0, 1});
    EXPECT_EQ(top(), browser.get()) << "the whole modal closes";
    waitForTitle("Page 1");
    EXPECT_EQ(web().URLTextField->text(), site.url("/page/1.html"));
}

TEST_F(Lists, HistoryEntriesAreSweptAwayOrClearedAndAnEntryWithoutAddressDoesNothing) {
    web::writeList(web::historyFile(), kit::Value::array({
                                           entry("historyTitle", "", "historyURL", site.url("/page/5.html")),
                                           entry("historyTitle", "Gone", "historyURL", ""),
                                           entry("historyTitle", "Page 6", "historyURL", site.url("/page/6.html")),
                                       }));
    openBookmarks();
    driver().tapRowTitled("History");
    EXPECT_THAT(rows(), ElementsAre(site.url("/page/5.html"), "Gone", "Page 6"))
        << "an entry without a title shows its address";
    driver().tapRow({0, 1});
    EXPECT_TRUE(driver().screen<HistoryViewController>()) << "an entry without an address does nothing";
    driver().swipeDeleteRow({0, 2});
    EXPECT_EQ(kit::Value::readFile(web::historyFile())->size(), 2u);
    driver().tapBarItem("Clear");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(throughPlistutil(web::historyFile()), kit::Value::array()) << "an empty list, not a missing file";
    // Back in the bookmark list, its "Back" is there again.
    driver().tapBackButton();
    EXPECT_THAT(driver().barItemTitles(), ::testing::Contains("Back"));
    driver().tapBarItem("Back");
    EXPECT_EQ(top(), browser.get());
}

TEST_F(Lists, TheHistoryHasALimit) {
    kit::Value full = kit::Value::array();
    for (std::size_t i = 0; i < web::kHistoryLimit; ++i)
        full.push_back(entry("historyTitle", "old " + std::to_string(i), "historyURL", "http://127.0.0.1:1/"));
    web::writeList(web::historyFile(), full);
    nav->popViewControllerAnimated(false);
    openBrowser();
    tapLink("Page one");
    waitForTitle("Page 1");
    auto stored = kit::Value::readFile(web::historyFile());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), web::kHistoryLimit);
    EXPECT_EQ((*stored)[0]["historyTitle"].toText(), "Media links");
    EXPECT_EQ((*stored)[web::kHistoryLimit - 1]["historyTitle"].toText(), "old " + std::to_string(web::kHistoryLimit - 2));
}

TEST_F(Lists, BookmarksAreAddedLastEditedInPlaceAndOpened) {
    tapLink("Page one");
    waitForTitle("Page 1");
    addBookmarkNamed("");
    tapLink("Home");
    waitForTitle("Media links");
    tapLink("Untitled");
    ASSERT_TRUE(waitFor([&] { return !web()._webView->isLoading() && web().URLTextField->text() == site.url("/untitled.html"); }));
    addBookmarkNamed("");
    const kit::Value expected = kit::Value::array({
        entry("bookmarkTitle", "Page 1", "bookmarkURL", site.url("/page/1.html")),
        entry("bookmarkTitle", "", "bookmarkURL", site.url("/untitled.html")),
    });
    EXPECT_EQ(throughPlistutil(web::bookmarkFile()), expected);

    auto& list = openBookmarks();
    EXPECT_EQ(driver().title(), "Bookmark");
    EXPECT_THAT(rows(), ElementsAre("History", "Page 1", site.url("/untitled.html")));
    EXPECT_THAT(driver().barItemTitles(), ElementsAre("Edit", "Back"));

    // Edited in place.
    driver().tapBarItem("Edit");
    EXPECT_THAT(driver().barItemTitles(), ElementsAre("Done"));
    driver().tapRow({1, 0});
    auto alert = driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Edit Bookmark");
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "Page 1");
    EXPECT_FALSE(alert->textFieldAtIndex(1)->isSecureTextEntry());
    driver().clearText(*alert->textFieldAtIndex(0));
    driver().typeText(*alert->textFieldAtIndex(0), "First page");
    driver().pressAlertButton("OK");
    EXPECT_EQ((*kit::Value::readFile(web::bookmarkFile()))[0]["bookmarkTitle"].toText(), "First page");
    // Return in the URL field is "OK".
    driver().tapRow({1, 1});
    alert = driver().alert();
    ASSERT_TRUE(alert);
    driver().pressReturn(*alert->textFieldAtIndex(1));
    EXPECT_FALSE(driver().alert());
    driver().tapEditingControl({1, 1});
    driver().confirmDelete();
    EXPECT_EQ(kit::Value::readFile(web::bookmarkFile())->size(), 1u);
    driver().tapBarItem("Done");
    EXPECT_THAT(driver().barItemTitles(), ElementsAre("Edit", "Back"));

    // A chosen bookmark closes the modal and loads, without the home page coming back first.
    int homeLoads = requestsFor("/index.html");
    EXPECT_EQ(list.className(), "BookmarkViewController");
    driver().tapRowTitled("First page");
    EXPECT_EQ(top(), browser.get());
    waitForTitle("Page 1");
    EXPECT_EQ(requestsFor("/index.html"), homeLoads);
}

TEST_F(Lists, ABookmarkFileThatIsNoListIsReportedAndKept) {
    kit::FileManager::createDirectory(web::bookmarkFolder(), true);
    kit::Value::dictionary({{"not", kit::Value("a list")}}).writeFile(web::bookmarkFile());
    const std::string before = qvtest::readFile(web::bookmarkFile());

    openBookmarks();
    auto alert = driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The bookmark file cannot be read.");
    driver().pressAlertButton("OK");
    EXPECT_THAT(rows(), ElementsAre("History"));
    driver().tapBarItem("Back");

    addBookmarkNamed("Kept?");
    alert = driver().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The bookmark file cannot be read.");
    driver().pressAlertButton("OK");
    EXPECT_EQ(qvtest::readFile(web::bookmarkFile()), before);

    // The form's own parts: Cancel closes it and changes nothing.
    web().shareAction();
    driver().pressActionSheetButton("Add Bookmark");
    ASSERT_TRUE(driver().screen<AddBookmarkViewController>());
    EXPECT_EQ(driver().title(), "Add Bookmark");
    driver().tapBarItem("Cancel");
    EXPECT_EQ(top(), browser.get());
    EXPECT_EQ(qvtest::readFile(web::bookmarkFile()), before);
}
