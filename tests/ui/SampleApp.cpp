#include "tests/ui/SampleApp.h"

#include <algorithm>

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"

namespace sample {

DetailViewController::DetailViewController(std::string i, Log* l) : item(std::move(i)), log(l) { setTitle(item); }

void DetailViewController::viewDidLoad() {
    if (log) log->push_back("Detail viewDidLoad");
    view()->setBackgroundColor(kit::Color::whiteColor());
    nameLabel = std::make_shared<kit::Label>(kit::Rect(20, 20, 300, 30));
    nameLabel->setText(item);
    view()->addSubview(nameLabel);
    nameField = std::make_shared<kit::TextField>(kit::Rect(20, 60, 300, 31));
    nameField->setBorderStyle(kit::TextBorderStyle::RoundedRect);
    nameField->setPlaceholder("New name");
    nameField->setReturnKeyType(kit::ReturnKeyType::Done);
    nameField->setDelegate(this);
    view()->addSubview(nameField);
    navigationItem()->setRightBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Done, this, &DetailViewController::doneTapped));
}

void DetailViewController::viewWillAppear(bool a) {
    if (log) log->push_back("Detail viewWillAppear " + std::to_string(a));
}
void DetailViewController::viewDidAppear(bool a) {
    if (log) log->push_back("Detail viewDidAppear " + std::to_string(a));
}
void DetailViewController::viewWillDisappear(bool a) {
    if (log) log->push_back("Detail viewWillDisappear " + std::to_string(a));
}
void DetailViewController::viewDidDisappear(bool a) {
    if (log) log->push_back("Detail viewDidDisappear " + std::to_string(a));
}

bool DetailViewController::textFieldShouldReturn(kit::TextField& field) {
    if (!field.text().empty()) {
        item = field.text();
        nameLabel->setText(item);
        setTitle(item);
    }
    field.resignFirstResponder();
    return true;
}

void DetailViewController::doneTapped(kit::Object*) { navigationController()->popViewControllerAnimated(true); }

ItemsViewController::ItemsViewController(Log* l) : kit::TableViewController(kit::TableViewStyle::Plain), log(l) {
    setTitle("Items");
}

void ItemsViewController::viewDidLoad() {
    if (log) log->push_back("Items viewDidLoad");
    navigationItem()->setRightBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Add, this, &ItemsViewController::addItem));
    navigationItem()->setLeftBarButtonItem(editButtonItem());
    setToolbarItems({kit::BarButtonItem::flexibleSpace(),
                     kit::BarButtonItem::withTitle("Sort", kit::BarButtonItemStyle::Bordered, this,
                                                   &ItemsViewController::showSortSheet),
                     kit::BarButtonItem::flexibleSpace()});
}

void ItemsViewController::viewWillAppear(bool a) {
    kit::TableViewController::viewWillAppear(a);
    if (log) log->push_back("Items viewWillAppear " + std::to_string(a));
    navigationController()->setToolbarHidden(false);
    tableView()->reloadData();
}
void ItemsViewController::viewDidAppear(bool a) {
    if (log) log->push_back("Items viewDidAppear " + std::to_string(a));
}
void ItemsViewController::viewWillDisappear(bool a) {
    if (log) log->push_back("Items viewWillDisappear " + std::to_string(a));
}
void ItemsViewController::viewDidDisappear(bool a) {
    if (log) log->push_back("Items viewDidDisappear " + std::to_string(a));
}

int ItemsViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return int(items.size()); }

std::shared_ptr<kit::TableViewCell> ItemsViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                       kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("ItemCell");
    if (!cell) {
        cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, "ItemCell");
        ++cellsMade;
    }
    cell->textLabel()->setText(items[ip.row]);
    cell->detailTextLabel()->setText("item " + std::to_string(ip.row + 1));
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::optional<std::string> ItemsViewController::tableViewTitleForHeaderInSection(kit::TableView&, int) {
    return "All items [" + std::to_string(items.size()) + "]";
}

void ItemsViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    table.deselectRowAtIndexPath(ip, true);
    detail = std::make_shared<DetailViewController>(items[ip.row], log);
    navigationController()->pushViewController(detail, true);
}

void ItemsViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                       kit::TableViewCellEditingStyle style,
                                                                       kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    items.erase(items.begin() + ip.row);
    table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Automatic);
}

void ItemsViewController::addItem(kit::Object*) {
    auto alert = std::make_shared<kit::AlertView>("New item", std::nullopt, this, "Cancel",
                                                  std::vector<std::string>{"Add"});
    alert->setAlertViewStyle(kit::AlertViewStyle::PlainTextInput);
    alert->textFieldAtIndex(0)->setPlaceholder("Name");
    alertViewTag = "addItem";
    alert->show();
}

void ItemsViewController::showSortSheet(kit::Object* sender) {
    auto sheet = std::make_shared<kit::ActionSheet>("Sort", this, "Cancel", "Delete All",
                                                    std::vector<std::string>{"A to Z", "Z to A"});
    actionSheetTag = "sort";
    if (auto* item = dynamic_cast<kit::BarButtonItem*>(sender))
        sheet->showFromBarButtonItemAnimated(item, true);
    else
        sheet->showInView(view().get());
}

void ItemsViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) {
    if (alertViewTag == "addItem" && buttonIndex != alert.cancelButtonIndex()) {
        std::string name = alert.textFieldAtIndex(0)->text();
        if (!name.empty()) {
            items.push_back(name);
            tableView()->reloadData();
        }
    }
}

void ItemsViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) {
    if (actionSheetTag != "sort" || buttonIndex == sheet.cancelButtonIndex()) return;
    if (buttonIndex == sheet.destructiveButtonIndex())
        items.clear();
    else if (sheet.buttonTitleAtIndex(buttonIndex) == "A to Z")
        std::sort(items.begin(), items.end());
    else
        std::sort(items.rbegin(), items.rend());
    tableView()->reloadData();
}

}  // namespace sample
