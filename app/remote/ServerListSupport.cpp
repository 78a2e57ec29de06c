#include "app/remote/ServerListSupport.h"

#include "app/shell/LocalLibrary.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"

void ToolbarTableViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    if (auto* nav = navigationController(); nav && buttonToolBar) nav->view()->addSubview(buttonToolBar);
    placeToolbar();
}

void ToolbarTableViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (buttonToolBar) buttonToolBar->removeFromSuperview();
}

void ToolbarTableViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double d) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, d);
    if (buttonToolBar) buttonToolBar->setHidden(true);
}

void ToolbarTableViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    placeToolbar();
    if (buttonToolBar) buttonToolBar->setHidden(false);
}

void ToolbarTableViewController::placeToolbar() {
    if (!buttonToolBar || !isViewLoaded()) return;
    auto* nav = navigationController();
    library::placeToolbar(*buttonToolBar, nav ? *nav->view() : *view(), *tableView(), interfaceOrientation());
}

// ---------------------------------------------------------------------------------------------

ServiceResolver::~ServiceResolver() {
    if (timer) timer->invalidate();
    if (current) {
        current->setDelegate({});
        current->stop();
    }
}

void ServiceResolver::stop() {
    needsActivityIndicator = false;
    if (timer) timer->invalidate();
    timer.reset();
    if (current) {
        current->setDelegate({});
        current->stop();
    }
    current.reset();
    if (reload) reload();
}

void ServiceResolver::resolve(const std::shared_ptr<kit::net::NetService>& service, Purpose p,
                              std::weak_ptr<kit::net::NetServiceDelegate> delegate) {
    if (current) stop();
    purpose = p;
    current = service->duplicate();
    current->setDelegate(std::move(delegate));
    current->resolve();
    auto resolving = current;
    timer = kit::Timer::scheduled(1.0, false, [this, resolving](kit::Timer&) {
        if (current != resolving) return;
        needsActivityIndicator = true;
        if (reload) reload();
    });
}

std::shared_ptr<kit::View> ServiceResolver::accessoryFor(const kit::net::NetService& service) const {
    if (!needsActivityIndicator || !current || !current->isSameService(service)) return nullptr;
    auto spinner = std::make_shared<kit::ActivityIndicatorView>(kit::ActivityIndicatorViewStyle::Gray);
    spinner->setFrame({0, 0, 20, 20});
    spinner->startAnimating();
    return spinner;
}

std::pair<std::shared_ptr<kit::net::NetService>, ServiceResolver::Purpose> ServiceResolver::finish() {
    auto done = std::pair{current, purpose};
    stop();
    purpose = Purpose::Open;
    return done;
}

std::string escapedServerAddress(const std::string& address) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto slash = address.find('/', start);
        out += kit::url::escapeURLComponent(address.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        out += "/";
        start = slash + 1;
    }
    return out;
}

std::string firstIPv4Address(const kit::net::NetService& service) {
    for (const auto& a : service.addresses())
        if (!a.ipv6) return a.address;
    return {};
}

LoginPrompt showLoginPrompt(kit::AlertViewDelegate* delegate, kit::TextFieldDelegate* fields, int tag) {
    using kit::localized;
    LoginPrompt prompt;
    prompt.alert = std::make_shared<kit::AlertView>(std::string(), std::nullopt, delegate, std::nullopt,
                                                    std::vector<std::string>{localized("As Guest"), localized("Connect")});
    prompt.alert->setAlertViewStyle(kit::AlertViewStyle::LoginAndPasswordInput);
    prompt.alert->setTag(tag);
    prompt.userName = prompt.alert->textFieldAtIndex(0);
    prompt.password = prompt.alert->textFieldAtIndex(1);
    prompt.userName->setTag(101);
    prompt.userName->setPlaceholder(localized("User Name"));
    prompt.userName->setDelegate(fields);
    prompt.password->setTag(102);
    prompt.password->setPlaceholder(localized("Password"));
    prompt.password->setSecureTextEntry(true);
    prompt.password->setDelegate(fields);
    prompt.alert->show();
    return prompt;
}
