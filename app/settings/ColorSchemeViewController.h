#pragma once
#include <string>
#include <vector>

#include "kit/ui/TableViewController.h"

// The picker of the colour theme: four rows ("White", "Black", "Gray", "Gray Textured"); the
// check mark follows the stored number, and a tap on another row stores that row's number
// under "ColorScheme". The picker keeps its own colours until it is shown again.
class ColorSchemeViewController : public kit::TableViewController {
public:
    explicit ColorSchemeViewController(kit::TableViewStyle style = kit::TableViewStyle::Plain);

    void viewDidLoad() override;

    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    void setBackgroundColor();
    int oldSelectRow() const { return selectedRow; }

    // The English names of the schemes 0 to 3.
    static const std::vector<std::string>& schemeNames();

private:
    std::vector<std::string> dataSourceArray;
    int selectedRow = 0;
};
