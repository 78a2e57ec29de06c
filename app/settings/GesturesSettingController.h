#pragma once
#include <string>

#include "app/settings/CheckMarkListController.h"

// The one picker of the twelve gesture keys: the settings screen names the gesture (its row's
// label, which is also its settings key) before each push, and the picker stores the chosen
// action's English name under it. It reloads each time it appears, so the mark follows the
// gesture it is opened for.
class GesturesSettingController : public CheckMarkListController {
public:
    GesturesSettingController();

    const std::string& defaultsKeys() const { return gestureKey; }
    void setDefaultsKeys(std::string key) { gestureKey = std::move(key); }

    void viewWillAppear(bool animated) override;

protected:
    const std::string& key() const override { return gestureKey; }

private:
    std::string gestureKey;
};
