#include "app/settings/ColorSchemeViewController.h"

#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
}  // namespace

const std::vector<std::string>& ColorSchemeViewController::schemeNames() {
    static const std::vector<std::string> names = {"White", "Black", "Gray", "Gray Textured"};
    return names;
}

ColorSchemeViewController::ColorSchemeViewController(kit::TableViewStyle style) : kit::TableViewController(style) {}

void ColorSchemeViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    dataSourceArray.clear();
    for (auto& name : schemeNames()) dataSourceArray.push_back(kit::localized(name));
    if (defaults().hasKey(settings::kColorScheme)) {
        selectedRow = int(defaults().integerForKey(settings::kColorScheme));
    } else {
        selectedRow = 0;
        defaults().setInteger(settings::kColorScheme, 0);
    }
    setBackgroundColor();
}

void ColorSchemeViewController::setBackgroundColor() { settings::applyColorSchemeToScreen(*view(), tableView().get()); }

int ColorSchemeViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) {
    return int(dataSourceArray.size());
}

std::shared_ptr<kit::TableViewCell> ColorSchemeViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                              kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "Cell");
    cell->textLabel()->setText(dataSourceArray.at(std::size_t(ip.row)));
    cell->setAccessoryType(ip.row == selectedRow ? kit::TableViewCellAccessoryType::Checkmark
                                                 : kit::TableViewCellAccessoryType::None);
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

void ColorSchemeViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (ip.row != selectedRow) {
        if (auto old = table.cellForRowAtIndexPath({ip.section, selectedRow}))
            old->setAccessoryType(kit::TableViewCellAccessoryType::None);
        if (auto cell = table.cellForRowAtIndexPath(ip)) cell->setAccessoryType(kit::TableViewCellAccessoryType::Checkmark);
        selectedRow = ip.row;
        defaults().setInteger(settings::kColorScheme, ip.row);
    }
    table.deselectRowAtIndexPath(ip, true);
}
