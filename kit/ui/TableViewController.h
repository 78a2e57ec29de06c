#pragma once
#include <memory>

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

namespace kit {

// A screen that is a table: its view is a table whose data source and delegate it is. Before
// it appears it clears the table's selection (clearsSelectionOnViewWillAppear); setEditing also
// puts the table into editing.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);

    std::shared_ptr<TableView> tableView();
    void setTableView(std::shared_ptr<TableView> table);
    TableViewStyle tableViewStyle() const { return style; }
    bool clearsSelectionOnViewWillAppear() const { return clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool c) { clearsSelection = c; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 0; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath) override { return nullptr; }

private:
    TableViewStyle style;
    bool clearsSelection = true;
    bool loadedOnce = false;
};

}  // namespace kit
