#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

class WebViewController;

// The bookmarks: a "History" row that opens the history, then one row per bookmark (oldest
// first). A tapped bookmark opens in the browser; in edit mode bookmarks are deleted, or renamed
// and re-addressed in the "Edit Bookmark" alert. A bookmark file that is no list is reported and
// left as it is.
class BookmarkViewController : public kit::TableViewController,
                               public kit::TextFieldDelegate,
                               public kit::AlertViewDelegate {
public:
    BookmarkViewController();
    std::string className() const override { return "BookmarkViewController"; }

    void setWebViewController(WebViewController* browser);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }

    void doneViewBookmark();
    void editTheURL();

    int numberOfSectionsInTableView(kit::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override { return ip.section == 1; }
    kit::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;

    bool textFieldShouldReturn(kit::TextField& field) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void didPresentAlertView(kit::AlertView& alert) override;

    kit::Value bookmarkArray = kit::Value::array();
    std::string bookmarkFile;
    std::shared_ptr<kit::AlertView> LoginView;
    std::shared_ptr<kit::TextField> UsernameField, PasswordField;
    kit::WeakRef<WebViewController> webViewController;

private:
    void showBackItem();
    bool save();
    std::optional<int> editedRow;
    bool unreadable = false;
};
