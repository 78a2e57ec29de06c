#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

// A small app written against the kit the way the screens of the product are: a list of items
// in a table (add through an alert with a text field, sort or clear through an action sheet,
// swipe to delete, tap to open) and a detail screen (rename through a text field).
namespace sample {

using Log = std::vector<std::string>;

class DetailViewController : public kit::ViewController, public kit::TextFieldDelegate {
public:
    DetailViewController(std::string item, Log* log);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool textFieldShouldReturn(kit::TextField& field) override;

    void doneTapped(kit::Object* sender);
    std::string item;
    std::shared_ptr<kit::Label> nameLabel;
    std::shared_ptr<kit::TextField> nameField;

private:
    Log* log;
};

class ItemsViewController : public kit::TableViewController,
                            public kit::AlertViewDelegate,
                            public kit::ActionSheetDelegate {
public:
    explicit ItemsViewController(Log* log);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(kit::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath ip) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath ip) override;

    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;

    void addItem(kit::Object* sender);
    void showSortSheet(kit::Object* sender);

    std::vector<std::string> items;
    std::string alertViewTag;
    std::string actionSheetTag;
    int cellsMade = 0;
    std::shared_ptr<DetailViewController> detail;

private:
    Log* log;
};

}  // namespace sample
