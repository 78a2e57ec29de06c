#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/QuorivistaAboutViewController.h"
#include "kit/ui/TableViewCell.h"
#include "tests/support/UIEnvironment.h"

namespace qvtest {

// The settings screen of a launched app (launch defaults written, password store created),
// pushed on a navigation stack in a headless window. Opened URLs are recorded.
struct SettingsScreen {
    explicit SettingsScreen(std::string_view device = "tablet", bool launched = true);
    ~SettingsScreen();

    // The first row whose id (or, failing that, label) is the text.
    kit::IndexPath rowOf(std::string_view idOrLabel) const;
    // The row brought on screen and its cell.
    std::shared_ptr<kit::TableViewCell> cell(std::string_view idOrLabel);
    std::string detail(std::string_view idOrLabel);
    void tapRow(std::string_view idOrLabel);
    // Turns the switch of a row like a person does.
    void setSwitch(std::string_view rowId, bool on);
    bool switchIsOn(std::string_view rowId);
    // Goes back to the settings screen from what it pushed, which sees it appear again.
    void back();

    UIEnvironment env;
    std::shared_ptr<QuorivistaAboutViewController> screen;
    std::shared_ptr<kit::NavigationController> nav;
    kit::testing::Driver& d;
    std::vector<std::string> openedURLs;
};

// Types a text into the password alert on screen and presses one of its buttons.
void answerPasswordAlert(kit::testing::Driver& d, std::string_view text, std::string_view button = "OK");

}  // namespace qvtest
