#include "app/settings/SettingsKeys.h"

#include "kit/foundation/UserDefaults.h"

namespace settings {

bool isOn(std::string_view key) {
    auto v = kit::UserDefaults::standardUserDefaults().objectForKey(key);
    return v.isString() && v.str() == "YES";
}

bool isOff(std::string_view key) {
    auto v = kit::UserDefaults::standardUserDefaults().objectForKey(key);
    return v.isString() && v.str() == "NO";
}

}  // namespace settings
