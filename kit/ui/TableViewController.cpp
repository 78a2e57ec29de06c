#include "kit/ui/TableViewController.h"

#include "kit/ui/Screen.h"

namespace kit {

TableViewController::TableViewController(TableViewStyle s) : style(s) {}

std::shared_ptr<TableView> TableViewController::tableView() {
    return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::setTableView(std::shared_ptr<TableView> table) { setView(std::move(table)); }

void TableViewController::loadView() {
    auto table = std::make_shared<TableView>(Screen::mainScreen()->bounds(), style);
    table->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    setView(table);
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto table = tableView();
    if (!table) return;
    if (!loadedOnce) {
        loadedOnce = true;
        table->reloadData();
    }
    if (clearsSelection)
        for (auto& ip : table->indexPathsForSelectedRows()) table->deselectRowAtIndexPath(ip, animated);
}

void TableViewController::setEditing(bool editing, bool animated) {
    ViewController::setEditing(editing, animated);
    if (auto table = tableView()) table->setEditing(editing, animated);
}

}  // namespace kit
