#pragma once
#include <string>

#include "app/shell/BrowserStandInViewController.h"
#include "kit/foundation/Value.h"

// The folder screen of a WebDAV server, made from a saved-server record. The listing comes with
// the WebDAV client.
class WebDAVClientViewController : public BrowserStandInViewController {
public:
    explicit WebDAVClientViewController(kit::Value serverRecord);
    const kit::Value& serverDictionary() const { return record; }
    // The server's URL: "serverAddress", with "http://" in front when it names no scheme.
    const std::string& rootURLString() const { return rootURL; }

    std::string className() const override { return "WebDAVClientViewController"; }

private:
    kit::Value record;
    std::string rootURL;
};
