#pragma once
#include <functional>
#include <string>

namespace kit {
class Window;
class View;
}  // namespace kit

namespace kit::testing {

// What a person sees in the window, as an indented text tree: the screen (device, orientation),
// each screen controller by class and title, navigation bars with their title, back button and
// items, toolbars, tables with their section headers and the visible rows with their texts,
// labels, buttons, text fields, switches and other controls, and open alerts, action sheets,
// popovers, HUDs and toasts. Hidden and fully transparent views are left out.
std::string dumpScreen(Window* window = nullptr);
std::string dumpView(View& view);

// The texts a cell shows: its text label, detail label, then the texts of other labels in it.
std::string describeCell(View& cell);

// Arms a one-shot timer that writes the dump of the key window to `out` after the delay and
// then calls `done` (the program prints it and exits: --dump-screen-after).
void dumpScreenAfter(double seconds, std::function<void(const std::string&)> out, std::function<void()> done);

}  // namespace kit::testing
