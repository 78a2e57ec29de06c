#pragma once
#include <string>

#include "kit/foundation/URL.h"

// The Dropbox client's shared sign-in: it exists only once a Dropbox browser has been shown in
// this process. Signing in comes with the Dropbox browser; until then no URL is its sign-in return.
class DropboxSession {
public:
    static DropboxSession* sharedSession();  // none before a browser made it
    static DropboxSession& makeShared();

    // True when the URL is the return from its sign-in page.
    bool handleOpenURL(const kit::URL& url);
    bool isLinked() const { return linked; }

private:
    bool linked = false;
};
