#include "app/webdav/WebDAVClientViewController.h"

WebDAVClientViewController::WebDAVClientViewController(kit::Value serverRecord) : record(std::move(serverRecord)) {
    rootURL = record["serverAddress"].toText().value_or("");
    if (rootURL.find("://") == std::string::npos) rootURL = "http://" + rootURL;
}
