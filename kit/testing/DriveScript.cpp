#include "kit/testing/DriveScript.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "kit/testing/Driver.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"

namespace kit::testing {

namespace {

const std::set<std::string, std::less<>> kTextVerbs{"tap", "type", "alert", "delete", "detail", "rotate", "wait",
                                                          "screenshot"};
const std::set<std::string, std::less<>> kBareVerbs{"return", "dump", "quit"};

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::optional<DeviceOrientation> orientationNamed(std::string_view name) {
    if (name == "portrait") return DeviceOrientation::Portrait;
    if (name == "upside-down") return DeviceOrientation::PortraitUpsideDown;
    if (name == "landscape-left") return DeviceOrientation::LandscapeLeft;
    if (name == "landscape-right") return DeviceOrientation::LandscapeRight;
    return std::nullopt;
}

std::optional<double> secondsIn(const std::string& text) {
    try {
        std::size_t used = 0;
        double s = std::stod(text, &used);
        if (used == text.size() && std::isfinite(s) && s >= 0 && s <= 3600) return s;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The field that has the focus, else the first field of the open alert or form.
std::shared_ptr<TextField> focusedField(Driver& driver) {
    auto field = driver.find<TextField>([](TextField& f) { return f.isFirstResponder(); });
    if (!field) field = driver.textField();
    if (!field) throw DriverError("no text field to type into\n" + driver.dumpScreen());
    return field;
}

// A tap on whatever shows the text, in the order a person would look: buttons (by title, label
// or picture name), bar items, the back button, rows, then any label (a section header's title).
void tapText(Driver& driver, const std::string& text) {
    if (auto b = driver.button(text)) return driver.tap(*b);
    // A button showing only a picture, by the picture's name as the screen dump shows it.
    if (auto b = driver.find<Button>([&](Button& b) {
            auto image = b.currentImage();
            return image && b.currentTitle().empty() && (image->name() == text || image->name() == text + ".png");
        }))
        return driver.tap(*b);
    // An info button without title or picture, as the dump shows it.
    if (text == "(i)")
        if (auto b = driver.find<Button>([](Button& b) {
                return b.currentTitle().empty() && !b.currentImage() &&
                       (b.buttonType() == ButtonType::InfoLight || b.buttonType() == ButtonType::InfoDark);
            }))
            return driver.tap(*b);
    for (auto& title : driver.barItemTitles())
        if (title == text) return driver.tapBarItem(text);
    if (auto bar = driver.find<NavigationBar>(); bar && bar->showsBackButton() && bar->backButtonTitle() == text)
        return driver.tapBackButton();
    if (auto table = driver.tableView())
        if (auto ip = driver.indexPathOfRowTitled(text, table.get())) return driver.tapRow(*ip, table.get());
    if (auto label = driver.label(text)) return driver.tap(*label);
    throw DriverError("nothing on screen shows \"" + text + "\"\n" + driver.dumpScreen());
}

}  // namespace

std::optional<DriveScript> DriveScript::parse(std::string_view text, std::string& error) {
    DriveScript script;
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int n = 1; std::getline(in, raw); ++n) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto space = line.find_first_of(" \t");
        Step step{n, line.substr(0, space), space == std::string::npos ? "" : trim(line.substr(space))};
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(n) + ": " + why;
            return std::nullopt;
        };
        if (kBareVerbs.count(step.verb)) {
            if (!step.argument.empty()) return fail(step.verb + " takes nothing after it");
        } else if (kTextVerbs.count(step.verb)) {
            if (step.argument.empty()) return fail(step.verb + " needs a text after it");
            if (step.verb == "rotate" && !orientationNamed(step.argument))
                return fail("rotate takes portrait, upside-down, landscape-left or landscape-right");
            if (step.verb == "wait" && !secondsIn(step.argument)) return fail("wait takes seconds (0 to 3600)");
        } else {
            return fail("unknown step \"" + step.verb +
                        "\" (tap, type, return, alert, delete, detail, rotate, wait, dump, screenshot, quit)");
        }
        script.list.push_back(std::move(step));
    }
    return script;
}

std::optional<DriveScript> DriveScript::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), error);
}

std::optional<std::string> DriveScript::run(Driver& driver, const Hooks& hooks) const {
    for (const Step& step : list) {
        try {
            const std::string& a = step.argument;
            if (step.verb == "tap") {
                tapText(driver, a);
            } else if (step.verb == "type") {
                driver.typeText(*focusedField(driver), a);
            } else if (step.verb == "return") {
                driver.pressReturn(*focusedField(driver));
            } else if (step.verb == "alert") {
                if (driver.alert())
                    driver.pressAlertButton(a);
                else if (driver.actionSheet())
                    driver.pressActionSheetButton(a);
                else
                    throw DriverError("no alert or action sheet is open\n" + driver.dumpScreen());
            } else if (step.verb == "delete") {
                auto table = driver.tableView();
                auto ip = table ? driver.indexPathOfRowTitled(a, table.get()) : std::nullopt;
                if (!ip) throw DriverError("no row " + a + " in the table\n" + driver.dumpScreen());
                driver.swipeDeleteRow(*ip, table.get());
            } else if (step.verb == "detail") {
                auto table = driver.tableView();
                auto ip = table ? driver.indexPathOfRowTitled(a, table.get()) : std::nullopt;
                if (!ip) throw DriverError("no row " + a + " in the table\n" + driver.dumpScreen());
                driver.tapAccessory(*ip, table.get());
            } else if (step.verb == "rotate") {
                driver.rotate(*orientationNamed(a));
            } else if (step.verb == "wait") {
                driver.advance(*secondsIn(a));
            } else if (step.verb == "dump") {
                if (hooks.print) hooks.print(driver.dumpScreen());
            } else if (step.verb == "screenshot") {
                std::string why = "no window to take a picture of";
                if (!hooks.screenshot || !hooks.screenshot(a, why)) throw DriverError(why);
            } else if (step.verb == "quit") {
                if (hooks.quit) hooks.quit();
                return std::nullopt;
            }
        } catch (const DriverError& e) {
            return "line " + std::to_string(step.line) + ": " + step.verb + (step.argument.empty() ? "" : " " + step.argument) +
                   ": " + e.what();
        }
    }
    return std::nullopt;
}

}  // namespace kit::testing
