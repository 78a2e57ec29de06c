#include "app/cloud/BoxOAuth2Session.h"

BoxOAuth2Session& BoxOAuth2Session::sharedSession() {
    static auto* session = new BoxOAuth2Session();
    return *session;
}
