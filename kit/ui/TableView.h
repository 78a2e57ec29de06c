#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"

namespace kit {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

// The table's data source, with the toolkit's defaults for what it need not answer.
class TableViewDataSource : public virtual Object {
public:
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath indexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int) { return std::nullopt; }
    virtual bool tableViewCanEditRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle, IndexPath) {}
    virtual bool tableViewCanMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
    virtual void tableViewMoveRowAtIndexPathToIndexPath(TableView&, IndexPath, IndexPath) {}
};

// The table's delegate; it is also the table's scroll view delegate.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Heights: a negative answer means the table's own (row height, header and footer sizes).
    virtual double tableViewHeightForRowAtIndexPath(TableView&, IndexPath) { return -1; }
    virtual double tableViewHeightForHeaderInSection(TableView&, int) { return -1; }
    virtual double tableViewHeightForFooterInSection(TableView&, int) { return -1; }
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, IndexPath) {}
    virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(TableView&, TableViewCell&, IndexPath) {}
    virtual bool tableViewShouldHighlightRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, IndexPath ip) { return ip; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView&, IndexPath ip) { return ip; }
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath) {}
    virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, IndexPath) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) {
        return "Delete";
    }
    virtual bool tableViewShouldIndentWhileEditingRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual void tableViewWillBeginEditingRowAtIndexPath(TableView&, IndexPath) {}
    virtual void tableViewDidEndEditingRowAtIndexPath(TableView&, IndexPath) {}
    virtual int tableViewIndentationLevelForRowAtIndexPath(TableView&, IndexPath) { return 0; }
};

// A table in plain or grouped style. It asks its data source for counts and for the cells of
// the rows that fall inside its bounds only (its viewport), reuses cells that leave by their
// identifier, and makes the delegate calls of selection, accessories and editing in the
// toolkit's order. Cells are requested when the table lays out (the run loop's layout pass,
// scrolling) or when asked for visible cells.
class TableView : public ScrollView {
public:
    static constexpr double AutomaticDimension = -1;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle style() const { return tableStyle; }
    TableViewDataSource* dataSource() const { return source.get(); }
    void setDataSource(TableViewDataSource* ds);
    TableViewDelegate* delegate() const { return tableDelegate.get(); }
    void setDelegate(TableViewDelegate* d);

    double rowHeight() const { return defaultRowHeight; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return headerHeight; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return footerHeight; }
    void setSectionFooterHeight(double h);
    TableViewCellSeparatorStyle separatorStyle() const { return separator; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    std::optional<Color> separatorColor() const { return separatorCol; }
    void setSeparatorColor(std::optional<Color> c);
    std::shared_ptr<View> backgroundView() const { return background; }
    void setBackgroundView(std::shared_ptr<View> v);
    std::shared_ptr<View> tableHeaderView() const { return headerView; }
    void setTableHeaderView(std::shared_ptr<View> v);
    std::shared_ptr<View> tableFooterView() const { return footerView; }
    void setTableFooterView(std::shared_ptr<View> v);

    bool allowsSelection() const { return selectionAllowed; }
    void setAllowsSelection(bool a) { selectionAllowed = a; }
    bool allowsSelectionDuringEditing() const { return selectionWhileEditing; }
    void setAllowsSelectionDuringEditing(bool a) { selectionWhileEditing = a; }
    bool allowsMultipleSelection() const { return multiple; }
    void setAllowsMultipleSelection(bool a) { multiple = a; }
    bool allowsMultipleSelectionDuringEditing() const { return multipleWhileEditing; }
    void setAllowsMultipleSelectionDuringEditing(bool a) { multipleWhileEditing = a; }

    // Data.
    void reloadData();
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // Cells.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath ip);  // visible rows only
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);
    std::optional<IndexPath> indexPathForRowAtPoint(Point contentPoint);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& contentRect);
    // The header and footer of a section as shown (a view from the delegate or one for the title),
    // made when the section's header comes into view.
    std::shared_ptr<View> headerViewForSection(int section);
    std::optional<std::string> titleForHeaderInSection(int section);
    std::size_t reusableCellCount() const;

    // Geometry, in content coordinates.
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRowAtIndexPath(IndexPath ip);
    void scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position, bool animated);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(IndexPath ip, bool animated);

    // Editing.
    bool isEditing() const { return editing; }
    virtual void setEditing(bool editing, bool animated = false);
    std::optional<IndexPath> rowShowingDeleteConfirmation() const { return swiped; }
    std::string deleteConfirmationTitle();

    // What a person does (the presenter and the driver): tap a row, its accessory button or, while
    // editing, its delete or insert control; swipe a row to delete; confirm or cancel.
    bool userTapRow(IndexPath ip);
    bool userTapAccessory(IndexPath ip);
    bool userTapEditingControl(IndexPath ip);
    bool userSwipeToDelete(IndexPath ip);
    bool userConfirmDelete();
    bool userCancelDelete();
    bool cellTapped(TableViewCell& cell, Point local);

    void layoutSubviews() override;
    void setBounds(const Rect& b) override;
    // Brings the visible cells up to date now.
    void updateVisibleCells();

protected:
    void contentOffsetChanged() override;

private:
    struct SectionModel {
        int rows = 0;
        double header = 0, footer = 0;
        std::vector<double> rowTops;  // rows + 1 entries, relative to the section's first row
        double top = 0;               // section start in content coordinates
        double height() const { return header + rowTops.back() + footer; }
    };
    struct Updates {
        std::set<int> deletedSections, insertedSections, reloadedSections;
        std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
    };
    void ensureModel();
    void rebuildModel();
    void layoutModel();
    double resolvedHeaderHeight(int section, bool footer);
    void discardCell(IndexPath ip, const std::shared_ptr<TableViewCell>& cell, bool reuse);
    void discardAllCells();
    void configureCell(TableViewCell& cell, IndexPath ip);
    void applyUpdates(Updates u);
    void selectRowByUser(IndexPath ip);
    bool valid(IndexPath ip);

    TableViewStyle tableStyle;
    WeakRef<TableViewDataSource> source;
    WeakRef<TableViewDelegate> tableDelegate;
    double defaultRowHeight = 44;
    double headerHeight = AutomaticDimension, footerHeight = AutomaticDimension;
    TableViewCellSeparatorStyle separator = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorCol;
    std::shared_ptr<View> background, headerView, footerView;
    bool selectionAllowed = true, selectionWhileEditing = false, multiple = false, multipleWhileEditing = false;
    bool editing = false;

    bool modelValid = false;
    std::vector<SectionModel> sections;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible;
    std::map<int, std::shared_ptr<View>> headers, footers;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusePool;
    std::set<IndexPath> selected;
    std::optional<IndexPath> swiped;
    bool swipeFromGesture = false;
    int updateDepth = 0;
    Updates pending;
    bool updatingCells = false;
};

}  // namespace kit
