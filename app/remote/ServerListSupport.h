#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kit/net/NetService.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class AlertView;
class AlertViewDelegate;
class TextField;
class TextFieldDelegate;
class Timer;
class Toolbar;
class View;
}  // namespace kit

// What the share-server lists and browsers have in common besides their rows.

// A table screen with a bottom toolbar laid along its navigation stack's view: put there when
// the screen is about to show, taken away when it goes, hidden while the device turns.
class ToolbarTableViewController : public kit::TableViewController {
public:
    using kit::TableViewController::TableViewController;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;

protected:
    void placeToolbar();
    std::shared_ptr<kit::Toolbar> buttonToolBar;
};

// The resolve of one Bonjour-found server at a time: started for opening, editing or deleting,
// a spinner on its row once it has run for a second, and the resolved service handed back with
// its purpose. Only the service being resolved is listened to.
class ServiceResolver {
public:
    enum class Purpose { Open, Edit, Delete };
    // `reload` redraws the list's rows.
    explicit ServiceResolver(std::function<void()> reload) : reload(std::move(reload)) {}
    ~ServiceResolver();
    // Stops a running resolve and starts one of a copy of `service` (the search's own keeps its
    // delegate), reporting to `delegate`.
    void resolve(const std::shared_ptr<kit::net::NetService>& service, Purpose purpose,
                 std::weak_ptr<kit::net::NetServiceDelegate> delegate);
    void stop();
    bool isCurrent(const kit::net::NetService& service) const { return current.get() == &service; }
    // The spinner of the row of `service` while it is resolved, else nothing.
    std::shared_ptr<kit::View> accessoryFor(const kit::net::NetService& service) const;
    // Ends the resolve of `service` that reported back: the service and its purpose.
    std::pair<std::shared_ptr<kit::net::NetService>, Purpose> finish();

private:
    std::function<void()> reload;
    std::shared_ptr<kit::net::NetService> current;
    Purpose purpose = Purpose::Open;
    std::shared_ptr<kit::Timer> timer;
    bool needsActivityIndicator = false;
};

// A saved address "host/share/folder" for a server URL: each piece escaped as a name in a URL.
std::string escapedServerAddress(const std::string& address);

// The first IPv4 address of a resolved service, dotted; empty when it has none.
std::string firstIPv4Address(const kit::net::NetService& service);

// The login prompt of a found server: no title, "As Guest" and "Connect", a user-name field
// (tag 101) and a secret password field (tag 102), both reporting to `fields`.
struct LoginPrompt {
    std::shared_ptr<kit::AlertView> alert;
    std::shared_ptr<kit::TextField> userName, password;
};
LoginPrompt showLoginPrompt(kit::AlertViewDelegate* delegate, kit::TextFieldDelegate* fields, int tag = 0);
