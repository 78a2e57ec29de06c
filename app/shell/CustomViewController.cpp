#include "app/shell/CustomViewController.h"

#include "app/settings/SettingsKeys.h"

unsigned CustomViewController::supportedInterfaceOrientations() {
    return settings::isOn(settings::kLandscapeLockSwitch) ? kit::InterfaceOrientationMaskLandscape
                                                          : kit::InterfaceOrientationMaskAll;
}
