#pragma once
#include <string>

#include "app/settings/CheckMarkLists.h"
#include "kit/ui/TableViewController.h"

// A one-section table of the choices of one setting: each row shows its choice through the
// string table, the row whose stored value matches the setting carries the check mark, and a
// tap on another row stores that row's value (and the list's value and index keys). Stored
// values are English; the check mark is found by comparing translations, so it lands right
// under every language. The settings screen keeps one instance per list for its whole life.
class CheckMarkListController : public kit::TableViewController {
public:
    explicit CheckMarkListController(const CheckMarkList& list);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }
    unsigned supportedInterfaceOrientations() override { return kit::InterfaceOrientationMaskAll; }

    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    void setBackgroundColor();
    std::string className() const override { return definition.className; }

    const CheckMarkList& choices() const { return definition; }
    int markedRow() const { return oldRow; }

protected:
    // The settings key being edited.
    virtual const std::string& key() const { return definition.key; }

private:
    const CheckMarkList& definition;
    std::vector<std::string> list;  // the display texts, English
    int currentChecked = 0;
    std::string stringResult;
    int oldRow = 0;
};
