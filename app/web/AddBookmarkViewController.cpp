#include "app/web/AddBookmarkViewController.h"

#include "app/web/BrowserLists.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/StringTable.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

AddBookmarkViewController::AddBookmarkViewController(kit::TableViewStyle style) : kit::TableViewController(style) {}

void AddBookmarkViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    setTitle(kit::localized("Add Bookmark"));
    navigationItem()->setLeftBarButtonItem(kit::BarButtonItem::withTitle(
        kit::localized("Cancel"), kit::BarButtonItemStyle::Bordered, this, &AddBookmarkViewController::cancelAddBookmark));
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        kit::localized("Done"), kit::BarButtonItemStyle::Done, this, &AddBookmarkViewController::doneAddBookmark));
    kit::FileManager::createDirectory(web::bookmarkFolder(), true);
    const double width = view()->bounds().width() * 0.9;
    URLTextField = std::make_shared<kit::TextField>(kit::Rect{8, 8, width, 28});
    URLTextField->setTextAlignment(kit::TextAlignment::Left);
    URLTextField->setClearButtonMode(kit::TextFieldViewMode::WhileEditing);
    URLTextField->setText(bookmarkTitle);
    URLTextField->setReturnKeyType(kit::ReturnKeyType::Done);
    URLTextField->setDelegate(this);
    // The bookmark keeps the page's own address: its row shows it and cannot be changed.
    addressField = std::make_shared<kit::TextField>(kit::Rect{8, 8, width, 28});
    addressField->setTextAlignment(kit::TextAlignment::Left);
    addressField->setText(bookmarkURL);
    addressField->setEnabled(false);
}

void AddBookmarkViewController::viewDidAppear(bool animated) {
    kit::TableViewController::viewDidAppear(animated);
    URLTextField->becomeFirstResponder();
}

std::shared_ptr<kit::TableViewCell> AddBookmarkViewController::tableViewCellForRowAtIndexPath(kit::TableView&,
                                                                                              kit::IndexPath ip) {
    auto cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(kit::TableViewCellSelectionStyle::None);
    auto field = ip.row == 0 ? URLTextField : addressField;
    field->removeFromSuperview();
    cell->contentView()->addSubview(field);
    return cell;
}

bool AddBookmarkViewController::textFieldShouldReturn(kit::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void AddBookmarkViewController::cancelAddBookmark() { dismissViewControllerAnimated(true); }

void AddBookmarkViewController::doneAddBookmark() {
    kit::Value added = kit::Value::dictionary(
        {{web::kBookmarkTitle, kit::Value(URLTextField->text())}, {web::kBookmarkURL, kit::Value(bookmarkURL)}});
    auto stored = web::readList(web::bookmarkFile());
    if (stored.unreadable) {
        // A file that is no list is left as it is, and the person hears so.
        web::reportUnreadable("The bookmark file cannot be read.");
    } else {
        stored.list.push_back(std::move(added));
        kit::FileManager::createDirectory(web::bookmarkFolder(), true);
        web::writeList(web::bookmarkFile(), stored.list);
    }
    dismissViewControllerAnimated(true);
}
