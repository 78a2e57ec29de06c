#pragma once
#include <optional>

#include "kit/ui/Color.h"

namespace kit {
class View;
class TableView;
class TableViewCell;
}  // namespace kit

// The colour theme of every list screen, from the number under "ColorScheme": 0 white with black
// text, 1 black with white text, 2 grey with black text, 3 the textured pattern with black text;
// other numbers leave the colours as the screen made them. A screen that finds the key missing
// stores 0 and colours nothing.
namespace settings {

// The stored scheme's number; a missing key is stored as 0 and gives nothing (nothing is coloured
// that time).
std::optional<long long> currentColorScheme();
// The background of screens, tables and cells for a scheme; nothing outside 0 to 3.
std::optional<kit::Color> colorSchemeBackground(long long scheme);
// The text colour on that background: white for 1, black for 0, 2 and 3, nothing otherwise.
std::optional<kit::Color> colorSchemeTextColor(long long scheme);

// The screen-level half: the main view's background and, when given, the table's.
void applyColorSchemeToScreen(kit::View& view, kit::TableView* table = nullptr);

// The cell-level half, after the cell's texts and accessory are set: the text and detail text
// colours and (except for 0) the cell's background.
void applyColorSchemeToCell(kit::TableViewCell& cell);

}  // namespace settings
