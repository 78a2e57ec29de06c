#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Object.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class BarButtonItem;
class PopoverController;
class PopoverControllerDelegate;
class View;
}

// What a file list that can be re-sorted offers the sort picker.
class SortableFileList : public virtual kit::Object {
public:
    // Re-sorts by the picker's row number and reloads the list.
    virtual void sortFileBySortType(std::int32_t sortType) = 0;
};

// The small sort menu every re-sortable file list shows in a popover: the sort orders with a
// check mark on the one in force. A choice stores its row number under the opener's settings key
// and tells the opener to re-sort; the opener keeps the popover and closes it.
class FileSortViewController : public kit::TableViewController {
public:
    explicit FileSortViewController(kit::TableViewStyle style = kit::TableViewStyle::Plain);

    void setSortViewController(SortableFileList* list) { sortViewController = kit::WeakRef<SortableFileList>(list); }
    void setSortViewClass(std::string className) { sortViewClass = std::move(className); }
    void setSortFileKey(std::string key) { sortFileKey = std::move(key); }
    void setHaveByDate(bool dates) { haveByDate = dates; }
    void setPopoverController(std::weak_ptr<kit::PopoverController> popover) { popoverController = std::move(popover); }

    const std::vector<std::string>& rowTexts() const { return dataSourceArray; }
    int checkedRow() const { return oldSelectRow; }

    // Toggles the picker of a list: dismisses the open one, or shows a new one for the list's key
    // (from the sort button on a tablet, from the left end of the toolbar on a phone) and returns
    // its popover, which the list keeps and whose delegate it is.
    static std::shared_ptr<kit::PopoverController> toggle(std::shared_ptr<kit::PopoverController> open,
                                                          kit::ViewController& list, SortableFileList* sortable,
                                                          const std::string& sortKey, kit::BarButtonItem* sortButton,
                                                          kit::View& toolbar, kit::PopoverControllerDelegate* delegate);

    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

private:
    std::vector<std::string> dataSourceArray;
    int oldSelectRow = 0;
    std::weak_ptr<kit::PopoverController> popoverController;  // kept, not used for dismissal
    kit::WeakRef<SortableFileList> sortViewController;
    std::string sortViewClass;  // kept, not used
    bool haveByDate = false;
    std::string sortFileKey;
};
