#include "app/smb/socketSMBAutoFindViewController.h"

#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"

socketSMBAutoFindViewController* socketSMBAutoFindViewController::sharedInstance() {
    static auto* instance = new socketSMBAutoFindViewController();
    return instance;
}

void socketSMBAutoFindViewController::addAutoFindSMBServer(const std::optional<std::string>& address) {
    if (!address || !added.insert(*address).second) return;
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    auto found = defaults.dictionaryForKey(settings::kSMBSocketServer);
    if (found.isNull()) found = kit::Value::dictionary();
    found[*address] = kit::Value::array({"", *address, "", "", ""});
    defaults.setObject(settings::kSMBSocketServer, found);
}

void socketSMBAutoFindViewController::DoneForSearchBySocket() { ++doneCount; }
