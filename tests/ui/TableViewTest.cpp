#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/ui/Label.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewController.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A table screen with sections of numbered rows that logs every data-source and delegate call.
class Numbers : public kit::TableViewController {
public:
    explicit Numbers(std::vector<int> rows, kit::TableViewStyle style = kit::TableViewStyle::Plain)
        : kit::TableViewController(style), rows(std::move(rows)) {}

    int numberOfSectionsInTableView(kit::TableView&) override { return int(rows.size()); }
    int tableViewNumberOfRowsInSection(kit::TableView&, int s) override { return rows[s]; }
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView& t, kit::IndexPath ip) override {
        asked.push_back(ip);
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Value1, "Cell");
            ++made;
        }
        cell->textLabel()->setText(std::to_string(ip.section) + "." + std::to_string(ip.row));
        cell->setAccessoryType(ip.row == 0 ? kit::TableViewCellAccessoryType::DetailDisclosureButton
                                           : kit::TableViewCellAccessoryType::None);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(kit::TableView&, int s) override {
        if (s == 1) return std::nullopt;
        return "Section " + std::to_string(s);
    }
    std::shared_ptr<kit::View> tableViewViewForHeaderInSection(kit::TableView&, int s) override {
        if (s != 1) return nullptr;
        auto v = std::make_shared<kit::View>(kit::Rect(0, 0, 320, 30));
        auto l = std::make_shared<kit::Label>(kit::Rect(30, 0, 200, 30));
        l->setText("Custom header");
        v->addSubview(l);
        return v;
    }
    double tableViewHeightForRowAtIndexPath(kit::TableView&, kit::IndexPath) override { return rowHeight; }
    std::optional<kit::IndexPath> tableViewWillSelectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("willSelect " + kit::toString(ip));
        if (ip.row == 3) return std::nullopt;
        return ip;
    }
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("didSelect " + kit::toString(ip));
    }
    std::optional<kit::IndexPath> tableViewWillDeselectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("willDeselect " + kit::toString(ip));
        return ip;
    }
    void tableViewDidDeselectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("didDeselect " + kit::toString(ip));
    }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("accessory " + kit::toString(ip));
    }
    void tableViewWillBeginEditingRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("willBeginEditing " + kit::toString(ip));
    }
    void tableViewDidEndEditingRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
        calls.push_back("didEndEditing " + kit::toString(ip));
    }
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override { return ip.row != 1; }
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& t, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath ip) override {
        calls.push_back("commit " + kit::toString(ip));
        --rows[ip.section];
        t.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Fade);
    }

    std::vector<int> rows;
    double rowHeight = 50;
    int made = 0;
    std::vector<kit::IndexPath> asked;
    std::vector<std::string> calls;
};

struct TableFixture {
    qvtest::UIEnvironment env;
    std::shared_ptr<Numbers> screen;
    kit::testing::Driver& d;
    TableFixture(std::vector<int> rows, kit::TableViewStyle style = kit::TableViewStyle::Plain)
        : screen(std::make_shared<Numbers>(std::move(rows), style)), d(env.driver()) {
        env.show(screen);
    }
    kit::TableView& table() { return *screen->tableView(); }
};

}  // namespace

TEST(TableView, AsksOnlyForVisibleRowsAndReusesCellsWhileScrolling) {
    TableFixture f({1000});
    auto& t = f.table();
    // 1024 - 20 (status bar) - 44 (navigation bar) = 960 points: rows of 50 points, 22 for the header.
    EXPECT_EQ(t.bounds().height(), 960);
    auto first = t.indexPathsForVisibleRows();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), (kit::IndexPath{0, 0}));
    EXPECT_EQ(first.back(), (kit::IndexPath{0, 18}));  // 22 + 19 * 50 = 972 > 960
    EXPECT_EQ(f.screen->made, 19);

    f.d.scroll(t, 5000);
    auto after = t.indexPathsForVisibleRows();
    EXPECT_EQ(after.front(), (kit::IndexPath{0, 99}));  // offset 5000: (5000 - 22) / 50 = 99.56
    EXPECT_EQ(after.back(), (kit::IndexPath{0, 118}));
    // Cells leaving the viewport came back for the new rows: no more were made than fit twice.
    EXPECT_LE(f.screen->made, 40);
    for (auto& ip : f.screen->asked) EXPECT_TRUE(ip.row < 19 || (ip.row >= 99 && ip.row <= 118)) << kit::toString(ip);

    f.d.scroll(t, 1e9);  // to the end, and no further
    EXPECT_EQ(t.indexPathsForVisibleRows().back(), (kit::IndexPath{0, 999}));
    EXPECT_EQ(t.contentOffset().y, 22 + 1000 * 50 - 960);
}

TEST(TableView, HeadersByTitleOrByViewAndTheirHeights) {
    TableFixture f({2, 2, 2});
    auto& t = f.table();
    EXPECT_EQ(t.rectForHeaderInSection(0).height(), 22);
    EXPECT_EQ(t.rectForHeaderInSection(1).height(), 30);
    std::string dump = f.d.dumpScreen();
    EXPECT_THAT(dump, HasSubstr("Section 0 header \"Section 0\" (2 rows)"));
    EXPECT_THAT(dump, HasSubstr("Section 1 header \"Custom header\" (2 rows)"));
    EXPECT_THAT(dump, HasSubstr("row 0: \"2.0\" (i)>"));
}

TEST(TableView, SelectionCallsComeInTheToolkitsOrder) {
    TableFixture f({5});
    f.d.tapRow({0, 2});
    f.d.tapRow({0, 4});
    f.d.tapRow({0, 3});  // willSelect answers none: nothing changes
    EXPECT_THAT(f.screen->calls, ElementsAre("willSelect [0, 2]", "didSelect [0, 2]", "willSelect [0, 4]",
                                             "willDeselect [0, 2]", "didDeselect [0, 2]", "didSelect [0, 4]",
                                             "willSelect [0, 3]"));
    EXPECT_EQ(f.table().indexPathForSelectedRow(), (kit::IndexPath{0, 4}));
    f.screen->calls.clear();
    f.d.tapAccessory({0, 0});
    EXPECT_THAT(f.screen->calls, ElementsAre("accessory [0, 0]"));
}

TEST(TableView, MultipleSelectionDuringEditingTogglesRows) {
    TableFixture f({4});
    auto& t = f.table();
    t.setAllowsSelectionDuringEditing(true);
    t.setAllowsMultipleSelectionDuringEditing(true);
    f.screen->setEditing(true, false);
    f.d.settle();
    // A tap in the middle of the row selects it (the editing control is at the left edge).
    f.d.tapRow({0, 0});
    f.d.tapRow({0, 2});
    f.d.tapRow({0, 0});
    EXPECT_EQ(t.indexPathsForSelectedRows(), (std::vector<kit::IndexPath>{{0, 2}}));
    // The ring at the left edge chooses its row too; it offers no deletion.
    auto cell = t.cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    f.d.tapAt(cell->convertPointToView({16, cell->bounds().midY()}, nullptr));
    EXPECT_EQ(t.indexPathsForSelectedRows(), (std::vector<kit::IndexPath>{{0, 0}, {0, 2}}));
    EXPECT_THAT(f.d.dumpScreen(), Not(HasSubstr("[Delete]")));
}

TEST(TableView, SwipeToDeleteCommitsAndTheRowsMoveUp) {
    TableFixture f({4});
    auto& t = f.table();
    t.selectRowAtIndexPath(kit::IndexPath{0, 3}, false, kit::TableViewScrollPosition::None);
    f.d.swipeToDelete({0, 0});
    EXPECT_THAT(f.d.dumpScreen(), HasSubstr("row 0: \"0.0\" (i)> [Delete]"));
    f.d.confirmDelete();
    EXPECT_THAT(f.screen->calls, ElementsAre("willBeginEditing [0, 0]", "commit [0, 0]", "didEndEditing [0, 0]"));
    EXPECT_EQ(t.numberOfRowsInSection(0), 3);
    // The selection moved with its row.
    EXPECT_EQ(t.indexPathForSelectedRow(), (kit::IndexPath{0, 2}));
    // A row the data source does not let edit cannot be swiped.
    EXPECT_THROW(f.d.swipeToDelete({0, 1}),
                 kit::testing::DriverError);
    // A tap elsewhere while Delete shows only hides it.
    f.screen->calls.clear();
    f.d.swipeToDelete({0, 2});
    f.d.tapRow({0, 0});
    EXPECT_THAT(f.screen->calls, ElementsAre("willBeginEditing [0, 2]", "didEndEditing [0, 2]"));
    EXPECT_EQ(t.numberOfRowsInSection(0), 3);
}

TEST(TableView, ReloadSectionsAndInconsistentUpdates) {
    TableFixture f({3, 3, 3});
    auto& t = f.table();
    f.screen->rows[1] = 5;
    f.screen->asked.clear();
    t.reloadSections({1}, kit::TableViewRowAnimation::Automatic);
    f.d.settle();
    EXPECT_EQ(t.numberOfRowsInSection(1), 5);
    for (auto& ip : f.screen->asked) EXPECT_EQ(ip.section, 1);
    // Deleting a row the data source still counts: the model reloads instead of ending the app.
    t.deleteRowsAtIndexPaths({{2, 0}}, kit::TableViewRowAnimation::Fade);
    EXPECT_EQ(t.numberOfRowsInSection(2), 3);
    // A batch that matches the data source.
    f.screen->rows[0] = 2;
    f.screen->rows[2] = 4;
    t.beginUpdates();
    t.deleteRowsAtIndexPaths({{0, 1}}, kit::TableViewRowAnimation::Fade);
    t.insertRowsAtIndexPaths({{2, 3}}, kit::TableViewRowAnimation::Fade);
    t.endUpdates();
    EXPECT_EQ(t.numberOfRowsInSection(0), 2);
    EXPECT_EQ(t.numberOfRowsInSection(2), 4);
}

TEST(TableView, GroupedStyleAndCellStylesShowTheirLabels) {
    struct Styles : kit::TableViewController {
        Styles() : kit::TableViewController(kit::TableViewStyle::Grouped) {}
        int tableViewNumberOfRowsInSection(kit::TableView&, int) override { return 4; }
        std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override {
            static const kit::TableViewCellStyle styles[] = {kit::TableViewCellStyle::Default, kit::TableViewCellStyle::Value1,
                                                             kit::TableViewCellStyle::Value2,
                                                             kit::TableViewCellStyle::Subtitle};
            auto cell = std::make_shared<kit::TableViewCell>(styles[ip.row], "MyIdentifier");
            cell->textLabel()->setText("title");
            if (auto d = cell->detailTextLabel()) d->setText("detail");
            if (ip.row == 3) {
                auto sw = std::make_shared<kit::Switch>(kit::Rect{});
                sw->setOn(true);
                cell->setAccessoryView(sw);
            }
            return cell;
        }
    };
    qvtest::UIEnvironment env("phone");
    auto s = std::make_shared<Styles>();
    env.show(s);
    auto rows = env.driver().visibleRowTexts();
    EXPECT_THAT(rows, ElementsAre("\"title\"", "\"title\" \"detail\"", "\"title\" \"detail\"",
                                  "\"title\" \"detail\" switch on"));
    // The switch keeps its own size whatever frame it was made with, and takes taps in the row.
    auto sw = env.driver().find<kit::Switch>();
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->frame().size, (kit::Size{51, 31}));
    env.driver().tap(*sw);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(s->tableView()->rectForHeaderInSection(0).height(), 35);
}

// A subtitle cell centres its title alone when there is no detail text, and puts both lines in
// the row when there is.
TEST(TableViewCells, ASubtitleCellCentresATitleWithoutDetail) {
    kit::TableViewCell cell(kit::TableViewCellStyle::Subtitle, "cell");
    cell.setFrame({0, 0, 320, 62});
    cell.textLabel()->setText("Title");
    cell.detailTextLabel()->setText("");
    cell.layoutSubviews();
    const kit::Rect row = cell.textLabel()->superview()->bounds();
    EXPECT_NEAR(cell.textLabel()->frame().midY(), row.midY(), 1);
    cell.detailTextLabel()->setText("Detail");
    cell.layoutSubviews();
    EXPECT_LT(cell.textLabel()->frame().midY(), row.midY());
    EXPECT_GE(cell.detailTextLabel()->frame().y(), cell.textLabel()->frame().maxY());
    EXPECT_LE(cell.detailTextLabel()->frame().maxY(), row.maxY());
}
