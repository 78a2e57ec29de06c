#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/ui/TableViewController.h"

class WebDAVClientViewController;

// "WebDAV Servers": the WebDAV servers the user saved ("WebDAVInformationArray", passwords in
// the keychain), sorted by address, with the form to add and edit them, swipe deletion, and the
// browser of a server; one per process. The home screen asks it for the browser of a saved
// server too.
class ListWebDAVServerViewController : public kit::TableViewController {
public:
    static std::shared_ptr<ListWebDAVServerViewController> sharedInstance();
    ListWebDAVServerViewController();
    std::string className() const override { return "ListWebDAVServerViewController"; }

    // The browser of the record's server at its root, ready to push. A saved address without a
    // scheme is stored again with "http://" in front.
    std::shared_ptr<WebDAVClientViewController> webDAVClientViewControllerWithServerDictionry(const kit::Value& record);
    // The root URL text of an address: the scheme (http unless https is named), the escaped user
    // name and password, "@", then the address with each path segment escaped and no trailing "/".
    static std::string rootURLStringFor(std::string_view serverAddress, std::string_view user, std::string_view password);
    static std::string encodeToPercentEscapeString(std::string_view s);

    // The Add button and the row's accessory: the server form, empty or with the record.
    void addServerButtonPressed();
    void openForm(const kit::Value* record);

    const std::vector<kit::Value>& dataSourceArray() const { return rows; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int tableViewNumberOfRowsInSection(kit::TableView&, int) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;

    static constexpr const char* kWebDAVInformationArray = "WebDAVInformationArray";

private:
    std::vector<kit::Value> rows;
    int oldSelect = -1;
};
