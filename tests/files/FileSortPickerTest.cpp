// The sort picker on its own: its two layouts, the check mark and what a tap stores and calls.
#include <gtest/gtest.h>

#include "app/settings/FileSortViewController.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/TableView.h"
#include "tests/support/UIEnvironment.h"

namespace {
struct Opener : SortableFileList {
    std::vector<int> calls;
    void sortFileBySortType(std::int32_t sortType) override { calls.push_back(sortType); }
};
}  // namespace

TEST(FileSortPicker, LayoutsWithAndWithoutDates) {
    qvtest::UIEnvironment env;
    struct Case {
        bool dates;
        std::vector<std::string> rows;
        double height;
    };
    for (auto& c : {Case{true,
                         {"Sort by Name ↑", "Sort by Name ↓", "Sort by Date ↑", "Sort by Date ↓", "Sort by Size ↑",
                          "Sort by Size ↓", "Default"},
                         307},
                    Case{false, {"Sort by Name ↑", "Sort by Name ↓", "Sort by Size ↑", "Sort by Size ↓", "Default"}, 219}}) {
        auto picker = std::make_shared<FileSortViewController>();
        picker->setSortFileKey("UPnPSortFileKey");
        picker->setHaveByDate(c.dates);
        picker->view();
        EXPECT_EQ(picker->rowTexts(), c.rows);
        EXPECT_EQ(picker->preferredContentSize().width, 195);
        EXPECT_EQ(picker->preferredContentSize().height, c.height);
        EXPECT_EQ(picker->checkedRow(), 0);  // nothing stored counts as the first row
    }
}

TEST(FileSortPicker, TapsStoreTheRowAndCallTheOpener) {
    qvtest::UIEnvironment env;
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    defaults.setInteger("UPnPSortFileKey", 9);  // past the last row: no row is marked
    Opener opener;
    auto picker = std::make_shared<FileSortViewController>();
    picker->setSortViewController(&opener);
    picker->setSortFileKey("UPnPSortFileKey");
    picker->setHaveByDate(false);
    env.show(picker);
    auto& d = env.driver();
    EXPECT_EQ(d.visibleRowTexts(picker->tableView().get()),
              (std::vector<std::string>{"\"Sort by Name ↑\"", "\"Sort by Name ↓\"", "\"Sort by Size ↑\"",
                                        "\"Sort by Size ↓\"", "\"Default\""}));
    d.tapRowTitled("Sort by Size ↑");
    EXPECT_EQ(defaults.objectForKey("UPnPSortFileKey"), kit::Value(2));
    EXPECT_EQ(opener.calls, (std::vector<int>{2}));
    EXPECT_EQ(d.visibleRowTexts(picker->tableView().get())[2], "\"Sort by Size ↑\" checkmark (selected)");
    // The marked row again: nothing is stored or called.
    defaults.setInteger("UPnPSortFileKey", 42);
    d.tapRowTitled("Sort by Size ↑");
    EXPECT_EQ(defaults.integerForKey("UPnPSortFileKey"), 42);
    EXPECT_EQ(opener.calls.size(), 1u);
    d.tapRowTitled("Default");
    EXPECT_EQ(defaults.integerForKey("UPnPSortFileKey"), 4);
    EXPECT_EQ(opener.calls, (std::vector<int>{2, 4}));
    EXPECT_EQ(d.visibleRowTexts(picker->tableView().get())[2], "\"Sort by Size ↑\"");
}
