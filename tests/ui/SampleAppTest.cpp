#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "tests/support/UIEnvironment.h"
#include "tests/ui/SampleApp.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct SampleApp {
    qvtest::UIEnvironment env;
    sample::Log log;
    std::shared_ptr<sample::ItemsViewController> items = std::make_shared<sample::ItemsViewController>(&log);
    std::shared_ptr<kit::NavigationController> nav = env.show(items);
    kit::testing::Driver& d = env.driver();

    void add(const std::string& name) {
        d.tapBarItem(kit::BarButtonSystemItem::Add);
        d.typeText(*d.textField(), name);
        d.pressAlertButton("Add");
    }
};

}  // namespace

TEST(SampleApp, AddOpenRenameSortAndDeleteEndToEnd) {
    SampleApp app;
    auto& d = app.d;
    EXPECT_EQ(d.title(), "Items");
    EXPECT_THAT(d.barItemTitles(), ElementsAre("Edit", "Add", "Sort"));

    app.add("pears");
    app.add("apples");
    app.add("figs");
    EXPECT_FALSE(d.alert());
    EXPECT_THAT(d.visibleRowTexts(), ElementsAre("\"pears\" \"item 1\" >", "\"apples\" \"item 2\" >", "\"figs\" \"item 3\" >"));

    // Sort through the action sheet shown from the toolbar item.
    d.tapBarItem("Sort");
    ASSERT_TRUE(d.actionSheet());
    EXPECT_EQ(d.actionSheet()->buttonTitles(), (std::vector<std::string>{"Delete All", "A to Z", "Z to A", "Cancel"}));
    d.pressActionSheetButton("A to Z");
    EXPECT_EQ(app.items->items, (std::vector<std::string>{"apples", "figs", "pears"}));

    // Open a row, rename it with the keyboard's return key, come back.
    d.tapRowTitled("figs");
    EXPECT_EQ(d.title(), "figs");
    EXPECT_EQ(d.screen<sample::DetailViewController>(), app.items->detail.get());
    d.typeText(*d.textField(), "dates");
    d.pressReturn();
    EXPECT_EQ(d.title(), "dates");
    d.tapBackButton();
    EXPECT_EQ(d.title(), "Items");

    // Swipe to delete the first row.
    d.swipeDeleteRow({0, 0});
    EXPECT_EQ(app.items->items, (std::vector<std::string>{"figs", "pears"}));
    EXPECT_THAT(d.dumpScreen(), HasSubstr("Section 0 header \"All items [2]\" (2 rows)"));

    // Clear everything through the destructive button.
    d.tapBarItem("Sort");
    d.pressActionSheetButton("Delete All");
    EXPECT_TRUE(app.items->items.empty());
    EXPECT_TRUE(d.visibleRowTexts().empty());
}

TEST(SampleApp, CancelledAlertAddsNothingAndTheDumpShowsIt) {
    SampleApp app;
    auto& d = app.d;
    d.tapBarItem("Add");
    d.typeText(*d.textField(), "kiwi");
    std::string dump = d.dumpScreen();
    EXPECT_THAT(dump, HasSubstr("Alert \"New item\""));
    EXPECT_THAT(dump, HasSubstr("field \"kiwi\" placeholder \"Name\" (focused)"));
    EXPECT_THAT(dump, HasSubstr("buttons [Cancel] [Add]"));
    EXPECT_THAT(dump, HasSubstr("NavigationBar \"Items\" left [Edit] right [Add]"));
    EXPECT_THAT(dump, HasSubstr("Toolbar [Sort]"));
    // The list below the alert cannot be reached while it is open.
    EXPECT_THROW(d.tapBarItem("Sort"), kit::testing::DriverError);
    d.pressAlertButton("Cancel");
    EXPECT_TRUE(app.items->items.empty());
    EXPECT_THAT(d.dumpScreen(), ::testing::Not(HasSubstr("Alert")));
}

TEST(SampleApp, EditButtonPutsTheTableIntoEditingAndDeletesThroughTheControl) {
    SampleApp app;
    auto& d = app.d;
    app.add("a");
    app.add("b");
    d.tapBarItem("Edit");
    EXPECT_TRUE(d.tableView()->isEditing());
    EXPECT_THAT(d.barItemTitles(), ::testing::Contains("Done"));
    d.tapEditingControl({0, 1});
    d.confirmDelete();
    EXPECT_EQ(app.items->items, (std::vector<std::string>{"a"}));
    d.tapBarItem("Done");
    EXPECT_FALSE(d.tableView()->isEditing());
}
