#include "app/settings/GesturesSettingController.h"

GesturesSettingController::GesturesSettingController()
    : CheckMarkListController(checkmark::list("GesturesSettingController")) {}

void GesturesSettingController::viewWillAppear(bool animated) {
    CheckMarkListController::viewWillAppear(animated);
    tableView()->reloadData();
}
