#include "app/webdav/ListWebDAVServerViewController.h"

#include "app/settings/ColorScheme.h"
#include "app/settings/ServerCredentials.h"
#include "app/smb/AddServerViewController.h"
#include "app/smb/ListServerViewController.h"
#include "app/webdav/WebDAVClientViewController.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

namespace {

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

}  // namespace

std::shared_ptr<ListWebDAVServerViewController> ListWebDAVServerViewController::sharedInstance() {
    static auto instance = std::make_shared<ListWebDAVServerViewController>();
    return instance;
}

ListWebDAVServerViewController::ListWebDAVServerViewController() : kit::TableViewController(kit::TableViewStyle::Plain) {}

std::string ListWebDAVServerViewController::encodeToPercentEscapeString(std::string_view s) {
    return kit::url::encodeToPercentEscapeString(s);
}

std::string ListWebDAVServerViewController::rootURLStringFor(std::string_view serverAddress, std::string_view user,
                                                             std::string_view password) {
    // Each segment of the address after its "//" is escaped; the scheme stays as typed.
    std::string address(serverAddress), front;
    auto slashes = address.find("//");
    if (slashes != std::string::npos) {
        front = address.substr(0, slashes + 2);
        address = address.substr(slashes + 2);
    }
    std::string escaped;
    for (std::size_t start = 0;;) {
        auto slash = address.find('/', start);
        escaped += kit::url::escapeURLComponent(address.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        escaped += "/";
        start = slash + 1;
    }
    std::string a = front + escaped;
    if (!a.empty() && a.back() == '/') a.pop_back();
    auto login = encodeToPercentEscapeString(user) + ":" + encodeToPercentEscapeString(password) + "@";
    for (std::string_view scheme : {"http://", "https://"})
        if (kit::text::hasPrefix(a, scheme)) return std::string(scheme) + login + a.substr(scheme.size());
    return "http://" + login + a;
}

std::shared_ptr<WebDAVClientViewController> ListWebDAVServerViewController::webDAVClientViewControllerWithServerDictionry(
    const kit::Value& record) {
    auto browser = std::make_shared<WebDAVClientViewController>(0);
    auto address = text(record["serverAddress"]);
    auto user = text(record["userName"]);
    auto password = text(record["passwd"]);
    auto root = rootURLStringFor(address, user, password);
    if (!kit::text::hasPrefix(address, "http://") && !kit::text::hasPrefix(address, "https://")) {
        // The saved address takes the scheme it is opened with.
        auto stored = credentials::readRecords(kWebDAVInformationArray);
        if (stored.isArray()) {
            auto rewritten = record;
            rewritten["serverAddress"] = kit::Value("http://" + address);
            auto kept = kit::Value::array();
            bool found = false;
            for (const auto& r : stored.arr()) {
                if (r == record) found = true;
                else kept.push_back(r);
            }
            if (found) {
                credentials::forgetRecordPassword(kWebDAVInformationArray, record);
                kept.push_back(rewritten);
                credentials::writeRecords(kWebDAVInformationArray, kept);
            }
        }
    }
    browser->setRootURLString(root);
    browser->setUserNameString(user);
    browser->setPassWordString(password);
    return browser;
}

void ListWebDAVServerViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    oldSelect = -1;
    setTitle(kit::localized("WebDAV Servers"));
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withSystemItem(
        kit::BarButtonSystemItem::Add, this, &ListWebDAVServerViewController::addServerButtonPressed));
}

void ListWebDAVServerViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    auto stored = credentials::readRecords(kWebDAVInformationArray);
    if (!stored.isNull()) rows = sortedByServerAddress(stored);
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    tableView()->reloadData();
}

int ListWebDAVServerViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return static_cast<int>(rows.size()); }

std::shared_ptr<kit::TableViewCell> ListWebDAVServerViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                                   kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("listServerCell");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "listServerCell");
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows.size()) return cell;
    const auto& record = rows[static_cast<std::size_t>(ip.row)];
    auto alias = text(record["Alias"]);
    cell->textLabel()->setText(kit::text::format("%@[WebDAVServer]", alias.empty() ? text(record["serverAddress"]) : alias));
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

void ListWebDAVServerViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows.size()) return;
    oldSelect = ip.row;
    auto browser = webDAVClientViewControllerWithServerDictionry(rows[static_cast<std::size_t>(ip.row)]);
    if (auto* nav = navigationController()) nav->pushViewController(browser, true);
}

void ListWebDAVServerViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath ip) {
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows.size()) return;
    openForm(&rows[static_cast<std::size_t>(ip.row)]);
}

void ListWebDAVServerViewController::addServerButtonPressed() { openForm(nullptr); }

void ListWebDAVServerViewController::openForm(const kit::Value* record) {
    auto form = std::make_shared<AddServerViewController>();
    form->setInformationArrayKey(std::string(kWebDAVInformationArray));
    if (record) form->setServerDict(*record);
    form->setCanModify(true);
    if (auto* nav = navigationController()) nav->pushViewController(form, true);
}

void ListWebDAVServerViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                                  kit::TableViewCellEditingStyle style,
                                                                                  kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= rows.size()) return;
    auto gone = rows[static_cast<std::size_t>(ip.row)];
    rows.erase(rows.begin() + ip.row);
    kit::Value stored = kit::Value::array();
    for (const auto& r : rows) stored.push_back(r);
    credentials::forgetRecordPassword(kWebDAVInformationArray, gone);
    credentials::writeRecords(kWebDAVInformationArray, stored);
    table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Fade);
}
