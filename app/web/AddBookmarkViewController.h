#pragma once
#include <memory>
#include <string>

#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

// The form that adds the page shown in the browser to the bookmarks: its title can be changed,
// its address is the page's. "Done" appends it to the bookmark file.
class AddBookmarkViewController : public kit::TableViewController, public kit::TextFieldDelegate {
public:
    explicit AddBookmarkViewController(kit::TableViewStyle style = kit::TableViewStyle::Grouped);
    std::string className() const override { return "AddBookmarkViewController"; }

    void setBookmarkTitle(std::string t) { bookmarkTitle = std::move(t); }
    void setBookmarkURL(std::string u) { bookmarkURL = std::move(u); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }

    void cancelAddBookmark();
    void doneAddBookmark();

    int tableViewNumberOfRowsInSection(kit::TableView&, int) override { return 2; }
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    std::optional<kit::IndexPath> tableViewWillSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override {
        return std::nullopt;
    }
    bool textFieldShouldReturn(kit::TextField& field) override;

    std::string bookmarkTitle, bookmarkURL;
    std::string bookmarkPath = "Bookmark";
    std::shared_ptr<kit::TextField> URLTextField;  // the title row's field

private:
    std::shared_ptr<kit::TextField> addressField;
};
