#include "app/web/HistoryViewController.h"

#include "app/web/BrowserLists.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/StringTable.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toolbar.h"

HistoryViewController::HistoryViewController() : kit::TableViewController(kit::TableViewStyle::Plain) {}

void HistoryViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    setTitle(kit::localized("History"));
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        kit::localized("Back"), kit::BarButtonItemStyle::Done, this, &HistoryViewController::doneViewHistory));
    historyFile = web::historyFile();
    auto stored = web::readList(historyFile);
    historyArray = stored.list;
    unreadable = stored.unreadable;
    toolbar = std::make_shared<kit::Toolbar>();
    toolbar->setBarStyle(kit::BarStyle::Black);
    toolbar->setTintColor(kit::Color::blackColor());
    toolbar->setItems({kit::BarButtonItem::withTitle(kit::localized("Clear"), kit::BarButtonItemStyle::Bordered, this,
                                                     &HistoryViewController::clearHistory)});
    tableView()->setContentInset({0, 0, 44, 0});
    if (unreadable) web::reportUnreadable("The history file cannot be read.");
}

void HistoryViewController::placeToolbar() {
    auto* nav = navigationController();
    if (!toolbar || !nav) return;
    if (toolbar->superview() != nav->view().get()) nav->view()->addSubview(toolbar);
    const kit::Rect b = nav->view()->bounds();
    toolbar->setFrame({0, b.height() - 44, b.width(), 44});
    tableView()->setContentInset({0, 0, 44, 0});
}

void HistoryViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    placeToolbar();
}

void HistoryViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (toolbar) toolbar->removeFromSuperview();
}

void HistoryViewController::viewWillLayoutSubviews() {
    if (toolbar && toolbar->superview()) placeToolbar();
}

void HistoryViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, duration);
    if (toolbar) toolbar->setHidden(true);
}

void HistoryViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    placeToolbar();
    if (toolbar) toolbar->setHidden(false);
}

void HistoryViewController::clearHistory() {
    historyArray = kit::Value::array();
    unreadable = false;
    web::writeList(historyFile, historyArray);
    tableView()->reloadData();
}

// Closes the whole modal and goes back to the browser.
void HistoryViewController::doneViewHistory() { dismissViewControllerAnimated(true); }

std::shared_ptr<kit::TableViewCell> HistoryViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                          kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "Cell");
    if (ip.row < 0 || ip.row >= int(historyArray.size())) return cell;
    const kit::Value& e = historyArray[std::size_t(ip.row)];
    std::string title = e[web::kHistoryTitle].toText().value_or("");
    cell->textLabel()->setText(title.empty() ? e[web::kHistoryURL].toText().value_or("") : title);
    return cell;
}

void HistoryViewController::tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) {
    if (ip.row < 0 || ip.row >= int(historyArray.size())) return;
    const std::string url = historyArray[std::size_t(ip.row)][web::kHistoryURL].toText().value_or("");
    if (url.empty()) return;
    kit::NotificationCenter::defaultCenter().postNotificationName(
        "historyDidselected", nullptr, kit::Value::dictionary({{"userInfo", kit::Value(url)}}));
    doneViewHistory();
}

void HistoryViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                         kit::TableViewCellEditingStyle style,
                                                                         kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete || ip.row < 0 || ip.row >= int(historyArray.size())) return;
    historyArray.arr().erase(historyArray.arr().begin() + ip.row);
    if (!unreadable) web::writeList(historyFile, historyArray);
    table.reloadData();
}
