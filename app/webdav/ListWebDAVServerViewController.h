#pragma once
#include <memory>

#include "kit/foundation/Value.h"

class WebDAVClientViewController;

// The WebDAV server list, one per process; the home screen asks it for the browser screen of a
// saved server. The list screen comes with the WebDAV client.
class ListWebDAVServerViewController {
public:
    static ListWebDAVServerViewController* sharedInstance();
    // A browser screen for the record's server, ready to push.
    std::shared_ptr<WebDAVClientViewController> webDAVClientViewControllerWithServerDictionry(const kit::Value& record);

    static constexpr const char* kWebDAVInformationArray = "WebDAVInformationArray";
};
