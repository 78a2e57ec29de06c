#include "app/afp/BrowserAFPViewController.h"

#include "app/afp/ListAFPServerViewController.h"

void BrowserAFPViewController::batchEnded(bool) {
    ListAFPServerViewController::shareInstance()->setFindServerArray(services());
}
