#include "app/settings/QuorivistaUtil.h"

#include "app/settings/SettingsDefaults.h"
#include "app/shell/PasswordStore.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Screen.h"

namespace {

void writeResetRows(unsigned writer) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    for (auto& row : settings::table())
        if (row.writers & writer) defaults.setObject(row.key, row.value);
}

}  // namespace

double QuorivistaUtil::getScreenWidth() {
    auto b = kit::Screen::mainScreen()->bounds();
    return b.size.height > b.size.width ? b.size.width : b.size.height;
}

double QuorivistaUtil::getScreenHeight() {
    auto b = kit::Screen::mainScreen()->bounds();
    return b.size.height < b.size.width ? b.size.width : b.size.height;
}

int QuorivistaUtil::getPhoneType() {
    double w = getScreenWidth();
    if (w == 375) return 1;
    if (w == 414) return 2;
    return 0;
}

void QuorivistaUtil::resetAllSetting() {
    writeResetRows(settings::kReset);
    // An unreadable store is left as it is.
    PasswordStore::empty();
    writeResetRows(settings::kResetAfterStore);
    kit::UserDefaults::standardUserDefaults().synchronize();
}
