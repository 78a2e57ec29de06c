#include "app/cloud/DropboxSession.h"

namespace {
DropboxSession* shared = nullptr;
}

DropboxSession* DropboxSession::sharedSession() { return shared; }

DropboxSession& DropboxSession::makeShared() {
    if (!shared) shared = new DropboxSession();
    return *shared;
}

bool DropboxSession::handleOpenURL(const kit::URL&) {
    // No sign-in is ever started yet, so nothing comes back from one.
    return false;
}
