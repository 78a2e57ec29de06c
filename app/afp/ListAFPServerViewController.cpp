#include "app/afp/ListAFPServerViewController.h"

ListAFPServerViewController* ListAFPServerViewController::shareInstance() {
    static auto* instance = new ListAFPServerViewController();
    return instance;
}

void ListAFPServerViewController::autofindAFPServer() { searching = true; }
