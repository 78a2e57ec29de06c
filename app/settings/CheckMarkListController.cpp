#include "app/settings/CheckMarkListController.h"

#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsDefaults.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// The stored text as shown; a missing value shows as nothing.
std::string storedTranslation(const std::string& key) {
    auto stored = defaults().stringForKey(key);
    return stored ? kit::localized(*stored) : std::string();
}

}  // namespace

CheckMarkListController::CheckMarkListController(const CheckMarkList& list)
    : kit::TableViewController(kit::TableViewStyle::Plain), definition(list) {}

void CheckMarkListController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    list.clear();
    for (auto& c : definition.choices) list.push_back(c.display);
    // The settings table says which pickers store their key's default when they find it missing.
    if (!key().empty()) settings::writeDefaultIfMissing(key(), settings::kPicker);
    if (!key().empty()) stringResult = storedTranslation(key());
    setBackgroundColor();
}

void CheckMarkListController::viewWillDisappear(bool animated) {
    if (definition.savesWhenDisappearing) defaults().synchronize();
    kit::TableViewController::viewWillDisappear(animated);
}

void CheckMarkListController::setBackgroundColor() { settings::applyColorSchemeToScreen(*view(), tableView().get()); }

int CheckMarkListController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return int(list.size()); }

std::shared_ptr<kit::TableViewCell> CheckMarkListController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                            kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(definition.reuseIdentifier);
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, definition.reuseIdentifier);
    auto& choice = definition.choices.at(std::size_t(ip.row));
    cell->textLabel()->setText(kit::localized(choice.display));
    stringResult = storedTranslation(key());
    if (stringResult == kit::localized(choice.stored)) {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::Checkmark);
        oldRow = ip.row;
    } else {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::None);
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

void CheckMarkListController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (ip.row != oldRow) {
        if (auto cell = table.cellForRowAtIndexPath(ip)) cell->setAccessoryType(kit::TableViewCellAccessoryType::Checkmark);
        currentChecked = ip.row;
        auto& choice = definition.choices.at(std::size_t(ip.row));
        defaults().setObject(key(), kit::Value(choice.stored));
        if (!definition.valueKey.empty()) defaults().setObject(definition.valueKey, kit::Value(choice.value));
        if (!definition.indexKey.empty()) defaults().setObject(definition.indexKey, kit::Value(kit::text::format("%d", ip.row)));
        oldRow = ip.row;
    }
    table.deselectRowAtIndexPath(ip, true);
    table.reloadData();
}
