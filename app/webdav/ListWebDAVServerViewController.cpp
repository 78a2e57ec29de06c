#include "app/webdav/ListWebDAVServerViewController.h"

#include "app/webdav/WebDAVClientViewController.h"

ListWebDAVServerViewController* ListWebDAVServerViewController::sharedInstance() {
    static auto* instance = new ListWebDAVServerViewController();
    return instance;
}

std::shared_ptr<WebDAVClientViewController> ListWebDAVServerViewController::webDAVClientViewControllerWithServerDictionry(
    const kit::Value& record) {
    return std::make_shared<WebDAVClientViewController>(record);
}
