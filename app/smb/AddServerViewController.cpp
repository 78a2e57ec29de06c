#include "app/smb/AddServerViewController.h"

#include "app/settings/ServerCredentials.h"
#include "app/remote/ServerFormFields.h"
#include "app/settings/SettingsKeys.h"
#include "app/smb/ListServerViewController.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Color.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"

namespace {

using kit::localized;
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// The password of a "SMBSocketServer" entry: its fourth item.
constexpr std::size_t kSocketPassword = 3;

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

constexpr auto makeLabel = remote::formLabel;
constexpr auto makeField = remote::formField;

}  // namespace

AddServerViewController::AddServerViewController() = default;

void AddServerViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    view()->setBackgroundColor(kit::Color::whiteColor());
    httpURLLabel = makeLabel("IP Address");
    aliasLabel = makeLabel("Alias");
    userNameLabel = makeLabel("User Name");
    passwdLabel = makeLabel("Password");
    workgroupLabel = makeLabel("Workgroup");
    serverAddressField = makeField(kit::ReturnKeyType::Next);
    aliasField = makeField(kit::ReturnKeyType::Next);
    userNameField = makeField(kit::ReturnKeyType::Next);
    passwdField = makeField(kit::ReturnKeyType::Next);
    passwdField->setSecureTextEntry(true);
    workgroupField = makeField(kit::ReturnKeyType::Done);
    workgroupField->setKeyboardType(kit::KeyboardType::URL);
    serverAddressField->setPlaceholder(localized("192.168.1.1 or 192.168.1.1/folder"));
    for (auto& f : {serverAddressField, aliasField, userNameField, passwdField, workgroupField}) f->setDelegate(this);
    for (auto& l : {httpURLLabel, aliasLabel, userNameLabel, passwdLabel, workgroupLabel}) view()->addSubview(l);
    for (auto& f : {serverAddressField, aliasField, userNameField, passwdField, workgroupField}) view()->addSubview(f);

    auto key = informationArrayKey.value_or("");
    auto drop = [](std::shared_ptr<kit::Label>& l, std::shared_ptr<kit::TextField>& f) {
        l->removeFromSuperview();
        f->removeFromSuperview();
    };
    if (key == "UPNPInformationArray") {
        httpURLLabel->setText(localized("UPnP URL"));
        serverAddressField->setPlaceholder("http://192.168.1.23:1234");
        drop(aliasLabel, aliasField);
        drop(userNameLabel, userNameField);
        drop(passwdLabel, passwdField);
        drop(workgroupLabel, workgroupField);
    } else if (key == "WebDAVInformationArray") {
        httpURLLabel->setText(localized("WebDAV URL"));
        serverAddressField->setPlaceholder("http://192.168.1.1/webdav/folder");
        drop(workgroupLabel, workgroupField);
    }
    if (hidesAlias) drop(aliasLabel, aliasField);
    if (canModify)
        navigationItem()->setRightBarButtonItem(
            kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Save, this, &AddServerViewController::saveServerAddress));
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setBarStyle(kit::BarStyle::Black);
        nav->navigationBar()->setTranslucent(false);
    }
}

void AddServerViewController::viewWillAppear(bool animated) {
    kit::ViewController::viewWillAppear(animated);
    if (serverDict.isDictionary()) {
        // Read without adding keys: the record must stay equal to its stored self to be replaced.
        const auto& record = serverDict;
        serverAddressField->setText(text(record["serverAddress"]));
        // The single blank a record keeps for a field left empty shows as the empty field it was.
        auto typed = [](const kit::Value& v) { return text(v) == " " ? std::string() : text(v); };
        userNameField->setText(typed(record["userName"]));
        passwdField->setText(typed(record["passwd"]));
        workgroupField->setText(text(record["workgroup"]));
        aliasField->setText(text(record["Alias"]));
        ListServerViewController::sharedInstance()->setOldSelect(-1);
    }
    layoutFields();
}

void AddServerViewController::viewDidLayoutSubviews() { layoutFields(); }

void AddServerViewController::layoutFields() {
    auto bounds = view()->bounds();
    double margin = 20, width = bounds.width() - 2 * margin, y = 20;
    for (auto [label, field] : {std::pair{httpURLLabel, serverAddressField}, {aliasLabel, aliasField},
                                {userNameLabel, userNameField}, {passwdLabel, passwdField}, {workgroupLabel, workgroupField}}) {
        if (!field || !field->superview()) continue;
        label->setFrame({margin, y, width, 26});
        field->setFrame({margin, y + 28, width, 30});
        y += 70;
    }
}

bool AddServerViewController::textFieldShouldReturn(kit::TextField& field) {
    std::vector<std::shared_ptr<kit::TextField>> order = {serverAddressField, aliasField, userNameField, passwdField,
                                                          workgroupField};
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        if (order[i].get() != &field) continue;
        auto& next = order[i + 1];
        if (next->superview()) next->becomeFirstResponder();
        else field.resignFirstResponder();
        return true;
    }
    return true;
}

kit::Value AddServerViewController::recordFromFields(bool withServerName) const {
    auto record = kit::Value::dictionary();
    auto address = serverAddressField->text();
    auto alias = aliasField->superview() ? aliasField->text() : text(serverDict["Alias"]);
    if (withServerName) record["ServerNameString"] = kit::Value(alias.empty() ? address : alias);
    record["serverAddress"] = kit::Value(address);
    if (!alias.empty()) record["Alias"] = kit::Value(alias);
    // A field that holds no text at all is a single space (a removed field keeps the opener's value).
    auto value = [&](const std::shared_ptr<kit::TextField>& f, const char* key) {
        if (!f->superview()) return serverDict.isDictionary() && serverDict.contains(key) ? text(serverDict[key]) : std::string();
        return f->text().empty() ? std::string(" ") : f->text();
    };
    record["userName"] = kit::Value(value(userNameField, "userName"));
    record["passwd"] = kit::Value(value(passwdField, "passwd"));
    if (workgroupField->superview() && !workgroupField->text().empty())
        record["workgroup"] = kit::Value(workgroupField->text());
    return record;
}

void AddServerViewController::saveServerAddress() {
    if (canModify) {
        if (serverAddressField->text().empty()) {
            openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized("Please check out the input information!"),
                                                         nullptr, localized("OK"));
            openAlert->show();
            return;
        }
        if (!isAutoFindServer && informationArrayKey) {
            auto record = recordFromFields(true);
            auto list = credentials::updatedRecords(credentials::readRecords(*informationArrayKey), serverDict, record);
            // The edited record's password leaves the keychain with it; the new one is written there.
            if (serverDict.isDictionary()) credentials::forgetRecordPassword(*informationArrayKey, serverDict);
            credentials::writeRecords(*informationArrayKey, list);
        } else if (isAutoFindServer && hostString) {
            credentials::writeHostLogin(*hostString, recordFromFields(false));
            isAutoFindServer = false;
        } else if (isAutoFindServer && isServiceResolve) {
            auto empty = [](const std::shared_ptr<kit::TextField>& f) { return f->text(); };
            auto address = serverAddressField->text();
            auto entry = kit::Value::array({hostName, address, empty(userNameField), empty(passwdField), empty(workgroupField)});
            credentials::writeItem(settings::kSMBSocketServer, address, entry, kSocketPassword);
            defaults().synchronize();
        }
    }
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
