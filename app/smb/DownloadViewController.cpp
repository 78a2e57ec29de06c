#include "app/smb/DownloadViewController.h"

namespace {
DownloadViewController* instance = nullptr;
}

bool DownloadViewController::sharedInstanceExist() { return instance != nullptr; }

DownloadViewController* DownloadViewController::sharedInstance() {
    if (!instance) instance = new DownloadViewController();
    return instance;
}
