#include "app/settings/ColorScheme.h"

#include <optional>

#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Color.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

namespace settings {

std::optional<long long> currentColorScheme() {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey(kColorScheme)) {
        defaults.setInteger(kColorScheme, 0);
        return std::nullopt;
    }
    return defaults.integerForKey(kColorScheme);
}

std::optional<kit::Color> colorSchemeBackground(long long scheme) {
    switch (scheme) {
    case 0: return kit::Color::whiteColor();
    case 1: return kit::Color::blackColor();
    case 2: return kit::Color::grayColor();
    case 3: return kit::Color::scrollViewTexturedBackgroundColor();
    default: return std::nullopt;
    }
}

std::optional<kit::Color> colorSchemeTextColor(long long scheme) {
    if (!colorSchemeBackground(scheme)) return std::nullopt;
    return scheme == 1 ? kit::Color::whiteColor() : kit::Color::blackColor();
}

void applyColorSchemeToScreen(kit::View& view, kit::TableView* table) {
    auto scheme = currentColorScheme();
    if (!scheme) return;
    auto colour = colorSchemeBackground(*scheme);
    if (!colour) return;
    view.setBackgroundColor(*colour);
    if (table && table != &view) table->setBackgroundColor(*colour);
}

void applyColorSchemeToCell(kit::TableViewCell& cell) {
    auto scheme = currentColorScheme();
    if (!scheme) return;
    auto colour = colorSchemeBackground(*scheme);
    if (!colour) return;
    kit::Color text = *colorSchemeTextColor(*scheme);
    if (*scheme != 0) cell.setBackgroundColor(*colour);
    if (auto l = cell.textLabel()) l->setTextColor(text);
    if (auto l = cell.detailTextLabel()) l->setTextColor(text);
}

}  // namespace settings
