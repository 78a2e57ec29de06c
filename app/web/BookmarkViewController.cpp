#include "app/web/BookmarkViewController.h"

#include "app/web/BrowserLists.h"
#include "app/web/HistoryViewController.h"
#include "app/web/WebViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

namespace {
kit::Value bookmark(const std::string& title, const std::string& url) {
    return kit::Value::dictionary({{web::kBookmarkTitle, kit::Value(title)}, {web::kBookmarkURL, kit::Value(url)}});
}
}  // namespace

BookmarkViewController::BookmarkViewController() : kit::TableViewController(kit::TableViewStyle::Plain) {}

void BookmarkViewController::setWebViewController(WebViewController* browser) {
    webViewController = kit::WeakRef<WebViewController>(browser);
}

void BookmarkViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    setTitle(kit::localized("Bookmark"));
    navigationItem()->setLeftBarButtonItem(editButtonItem());
    showBackItem();
    tableView()->setAllowsSelectionDuringEditing(true);
    bookmarkFile = web::bookmarkFile();
    auto stored = web::readList(bookmarkFile);
    bookmarkArray = stored.list;
    unreadable = stored.unreadable;
    if (unreadable) web::reportUnreadable("The bookmark file cannot be read.");
}

void BookmarkViewController::showBackItem() {
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        kit::localized("Back"), kit::BarButtonItemStyle::Done, this, &BookmarkViewController::doneViewBookmark));
}

void BookmarkViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    if (!isEditing()) showBackItem();
}

void BookmarkViewController::setEditing(bool editing, bool animated) {
    kit::TableViewController::setEditing(editing, animated);
    if (editing)
        navigationItem()->setRightBarButtonItem(nullptr);
    else
        showBackItem();
}

// Closes the whole modal and goes back to the browser.
void BookmarkViewController::doneViewBookmark() { dismissViewControllerAnimated(true); }

bool BookmarkViewController::save() {
    // A file that is no list is never replaced by what this screen holds.
    if (unreadable) return false;
    kit::FileManager::createDirectory(web::bookmarkFolder(), true);
    return web::writeList(bookmarkFile, bookmarkArray);
}

int BookmarkViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    return section == 0 ? 1 : int(bookmarkArray.size());
}

std::shared_ptr<kit::TableViewCell> BookmarkViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                           kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "Cell");
    if (ip.section == 0) {
        cell->textLabel()->setText(kit::localized("History"));
        cell->setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setEditingAccessoryType(kit::TableViewCellAccessoryType::None);
        return cell;
    }
    cell->setAccessoryType(kit::TableViewCellAccessoryType::None);
    cell->setEditingAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
    if (ip.row < 0 || ip.row >= int(bookmarkArray.size())) return cell;
    const kit::Value& b = bookmarkArray[std::size_t(ip.row)];
    std::string title = b[web::kBookmarkTitle].toText().value_or("");
    cell->textLabel()->setText(title.empty() ? b[web::kBookmarkURL].toText().value_or("") : title);
    return cell;
}

void BookmarkViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (ip.section == 0) {
        if (auto* nav = navigationController()) nav->pushViewController(std::make_shared<HistoryViewController>(), true);
        return;
    }
    if (ip.row < 0 || ip.row >= int(bookmarkArray.size())) return;
    const kit::Value& b = bookmarkArray[std::size_t(ip.row)];
    if (table.isEditing()) {
        editedRow = ip.row;
        LoginView = std::make_shared<kit::AlertView>(kit::localized("Edit Bookmark"), std::nullopt, this,
                                                     kit::localized("Cancel"), std::vector<std::string>{kit::localized("OK")});
        LoginView->setAlertViewStyle(kit::AlertViewStyle::LoginAndPasswordInput);
        UsernameField = LoginView->textFieldAtIndex(0);
        UsernameField->setPlaceholder(kit::localized("Title"));
        UsernameField->setText(b[web::kBookmarkTitle].toText().value_or(""));
        UsernameField->setReturnKeyType(kit::ReturnKeyType::Next);
        UsernameField->setAutocorrectionType(kit::TextAutocorrectionType::No);
        UsernameField->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
        UsernameField->setBackgroundColor(kit::Color::whiteColor());
        UsernameField->setDelegate(this);
        PasswordField = LoginView->textFieldAtIndex(1);
        PasswordField->setSecureTextEntry(false);
        PasswordField->setPlaceholder(kit::localized("URL"));
        PasswordField->setText(b[web::kBookmarkURL].toText().value_or(""));
        PasswordField->setTextAlignment(kit::TextAlignment::Left);
        PasswordField->setReturnKeyType(kit::ReturnKeyType::Done);
        PasswordField->setBackgroundColor(kit::Color::whiteColor());
        PasswordField->setDelegate(this);
        LoginView->show();
        return;
    }
    const std::string url = b[web::kBookmarkURL].toText().value_or("");
    kit::NotificationCenter::defaultCenter().postNotificationName(
        "bookmarkDidselected", nullptr, kit::Value::dictionary({{"userInfo", kit::Value(url)}}));
    doneViewBookmark();
}

kit::TableViewCellEditingStyle BookmarkViewController::tableViewEditingStyleForRowAtIndexPath(kit::TableView&,
                                                                                             kit::IndexPath ip) {
    return ip.section == 1 ? kit::TableViewCellEditingStyle::Delete : kit::TableViewCellEditingStyle::None;
}

void BookmarkViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                          kit::TableViewCellEditingStyle style,
                                                                          kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete || ip.section != 1) return;
    if (ip.row < 0 || ip.row >= int(bookmarkArray.size())) return;
    bookmarkArray.arr().erase(bookmarkArray.arr().begin() + ip.row);
    save();
    table.reloadData();
}

void BookmarkViewController::editTheURL() {
    if (!editedRow || !UsernameField || !PasswordField) return;
    kit::Value edited = bookmark(UsernameField->text(), PasswordField->text());
    if (!kit::FileManager::fileExists(bookmarkFile)) {
        // The file went away meanwhile: it is made again with the edited bookmark alone.
        bookmarkArray = kit::Value::array({edited});
    } else if (*editedRow < int(bookmarkArray.size())) {
        bookmarkArray.arr()[std::size_t(*editedRow)] = edited;
    }
    save();
    tableView()->reloadData();
}

bool BookmarkViewController::textFieldShouldReturn(kit::TextField& field) {
    if (&field == UsernameField.get()) {
        if (PasswordField) PasswordField->becomeFirstResponder();
        return true;
    }
    if (&field == PasswordField.get() && LoginView) {
        // Return in the second field is "OK".
        auto alert = LoginView;
        alert->dismissWithClickedButtonIndexAnimated(alert->firstOtherButtonIndex(), true);
        editTheURL();
        LoginView.reset();
    }
    return true;
}

void BookmarkViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) {
    if (&alert != LoginView.get()) return;
    if (buttonIndex != alert.cancelButtonIndex()) editTheURL();
    LoginView.reset();
}

void BookmarkViewController::didPresentAlertView(kit::AlertView& alert) {
    if (&alert != LoginView.get()) return;
    kit::performAfterDelayGuarded(lifeToken(), this, "focusTitle", 0.1, [this] {
        if (UsernameField) UsernameField->becomeFirstResponder();
    });
}
