#pragma once
#include <memory>
#include <string>

#include "kit/foundation/Value.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class Toolbar;
}

// The browser's history, newest first: a tapped page opens in the browser (and the bookmark
// modal closes); entries are swiped away, or all cleared with "Clear".
class HistoryViewController : public kit::TableViewController {
public:
    HistoryViewController();
    std::string className() const override { return "HistoryViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }

    void clearHistory();
    void doneViewHistory();

    int tableViewNumberOfRowsInSection(kit::TableView&, int) override { return int(historyArray.size()); }
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;

    kit::Value historyArray = kit::Value::array();
    std::string historyFile;
    std::shared_ptr<kit::Toolbar> toolbar;

private:
    void placeToolbar();
    bool unreadable = false;
};
