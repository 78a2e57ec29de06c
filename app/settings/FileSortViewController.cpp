#include "app/settings/FileSortViewController.h"

#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Color.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PopoverController.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

namespace {
constexpr double kRowHeight = 44;
constexpr double kPopoverWidth = 195;
}  // namespace

FileSortViewController::FileSortViewController(kit::TableViewStyle style) : kit::TableViewController(style) {}

void FileSortViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    tableView()->setRowHeight(kRowHeight);
    view()->setBackgroundColor(kit::Device::currentDevice().systemVersionAtLeast("7.0") ? kit::Color::blackColor()
                                                                                        : kit::Color::clearColor());
    std::vector<const char*> rows = {"Sort by Name ↑", "Sort by Name ↓"};
    if (haveByDate) rows.insert(rows.end(), {"Sort by Date ↑", "Sort by Date ↓"});
    rows.insert(rows.end(), {"Sort by Size ↑", "Sort by Size ↓", "Default"});
    dataSourceArray.clear();
    for (auto* r : rows) dataSourceArray.push_back(kit::localized(r));
    setPreferredContentSize({kPopoverWidth, double(dataSourceArray.size()) * kRowHeight - 1});
    // Nothing stored counts as the first row; a number past the last row marks none.
    oldSelectRow = int(kit::UserDefaults::standardUserDefaults().integerForKey(sortFileKey));
}

int FileSortViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) {
    return int(dataSourceArray.size());
}

std::shared_ptr<kit::TableViewCell> FileSortViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                           kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "Cell");
    cell->textLabel()->setText(dataSourceArray.at(std::size_t(ip.row)));
    cell->textLabel()->setTextColor(kit::Color::whiteColor());
    cell->textLabel()->setFont(kit::Font::systemFontOfSize(15));
    cell->setBackgroundColor(kit::Color::blackColor());
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(ip.row == oldSelectRow ? kit::TableViewCellAccessoryType::Checkmark
                                                  : kit::TableViewCellAccessoryType::None);
    return cell;
}

void FileSortViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (ip.row == oldSelectRow) return;  // the row stays highlighted
    if (auto old = table.cellForRowAtIndexPath(kit::IndexPath{ip.section, oldSelectRow}))
        old->setAccessoryType(kit::TableViewCellAccessoryType::None);
    oldSelectRow = ip.row;
    kit::UserDefaults::standardUserDefaults().setInteger(sortFileKey, ip.row);
    if (auto cell = table.cellForRowAtIndexPath(ip)) cell->setAccessoryType(kit::TableViewCellAccessoryType::Checkmark);
    if (auto list = sortViewController.get()) list->sortFileBySortType(ip.row);
}

std::shared_ptr<kit::PopoverController> FileSortViewController::toggle(std::shared_ptr<kit::PopoverController> open,
                                                                       kit::ViewController& list,
                                                                       SortableFileList* sortable,
                                                                       const std::string& sortKey,
                                                                       kit::BarButtonItem* sortButton, kit::View& toolbar,
                                                                       kit::PopoverControllerDelegate* delegate) {
    if (open) {
        open->dismissPopoverAnimated(true);
        open->setDelegate(nullptr);
        return nullptr;
    }
    auto picker = std::make_shared<FileSortViewController>(kit::TableViewStyle::Plain);
    picker->setSortViewController(sortable);
    picker->setSortViewClass(list.className());
    picker->setSortFileKey(sortKey);
    picker->setHaveByDate(true);
    auto popover = std::make_shared<kit::PopoverController>(picker);
    picker->setPopoverController(popover);
    popover->setDelegate(delegate);
    unsigned arrows = kit::PopoverArrowDirectionUp | kit::PopoverArrowDirectionDown;
    if (kit::Device::currentDevice().userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad) {
        popover->presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(sortButton, arrows, true);
    } else if (auto* nav = list.navigationController()) {
        // The anchor covers the toolbar's left end, where the Sort button is.
        kit::Rect anchor = toolbar.frame();
        anchor = anchor.offsetBy(-anchor.width() * 4 / 5, 0);
        popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(anchor, nav->view().get(), arrows, true);
    }
    return popover;
}
