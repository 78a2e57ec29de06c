#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include "app/settings/SettingsDefaults.h"
#include "app/shell/PasswordStore.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Application.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"

namespace qvtest {

namespace {
UIEnvironment& prepared(UIEnvironment& env, bool launched) {
    if (launched) {
        settings::writeLaunchDefaults(std::nullopt);
        PasswordStore::createOrConvert();
    }
    return env;
}
}  // namespace

SettingsScreen::SettingsScreen(std::string_view device, bool launched)
    : env(device),
      screen((prepared(env, launched), std::make_shared<QuorivistaAboutViewController>())),
      nav(env.show(screen)),
      d(env.driver()) {
    kit::Application::sharedApplication().setOpenURLHandler([this](const std::string& url) {
        openedURLs.push_back(url);
        return true;
    });
}

SettingsScreen::~SettingsScreen() { kit::Application::sharedApplication().setOpenURLHandler({}); }

kit::IndexPath SettingsScreen::rowOf(std::string_view idOrLabel) const {
    auto& sections = screen->sections();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t s = 0; s < sections.size(); ++s)
            for (std::size_t r = 0; r < sections[s].rows.size(); ++r) {
                auto& row = sections[s].rows[r];
                if ((pass == 0 ? row.accessory : row.title) == idOrLabel) return {int(s), int(r)};
            }
    ADD_FAILURE() << "no row " << idOrLabel;
    return {};
}

std::shared_ptr<kit::TableViewCell> SettingsScreen::cell(std::string_view idOrLabel) {
    auto ip = rowOf(idOrLabel);
    d.scrollToRow(ip, screen->tableView().get());
    return screen->tableView()->cellForRowAtIndexPath(ip);
}

std::string SettingsScreen::detail(std::string_view idOrLabel) {
    auto c = cell(idOrLabel);
    return c && c->detailTextLabel() ? c->detailTextLabel()->text() : std::string();
}

void SettingsScreen::tapRow(std::string_view idOrLabel) { d.tapRow(rowOf(idOrLabel), screen->tableView().get()); }

void SettingsScreen::setSwitch(std::string_view rowId, bool on) {
    cell(rowId);
    auto* sw = screen->switchOfRow(rowId);
    ASSERT_NE(sw, nullptr) << rowId;
    d.setSwitch(*sw, on);
}

bool SettingsScreen::switchIsOn(std::string_view rowId) {
    cell(rowId);
    auto* sw = screen->switchOfRow(rowId);
    return sw && sw->isOn();
}

void SettingsScreen::back() { d.tapBackButton(); }

void answerPasswordAlert(kit::testing::Driver& d, std::string_view text, std::string_view button) {
    auto alert = d.alert();
    ASSERT_TRUE(alert) << d.dumpScreen();
    auto field = alert->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    if (!text.empty()) d.typeText(*field, text);
    d.pressAlertButton(button);
}

}  // namespace qvtest
