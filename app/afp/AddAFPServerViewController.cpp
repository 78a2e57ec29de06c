#include "app/afp/AddAFPServerViewController.h"

#include "app/afp/ListAFPServerViewController.h"
#include "app/settings/ServerCredentials.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Color.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "lib/afp/AFPRemoteFiles.h"

namespace {

using kit::localized;

std::string text(const kit::Value& v) { return v.toText().value_or(""); }

std::shared_ptr<kit::Label> makeLabel(const std::string& t) {
    auto l = std::make_shared<kit::Label>();
    l->setText(localized(t));
    return l;
}

std::shared_ptr<kit::TextField> makeField() {
    auto f = std::make_shared<kit::TextField>();
    f->setBorderStyle(kit::TextBorderStyle::RoundedRect);
    f->setReturnKeyType(kit::ReturnKeyType::Next);
    f->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
    f->setAutocorrectionType(kit::TextAutocorrectionType::No);
    return f;
}

// A field that holds no text at all is stored as a single space.
std::string orSpace(const std::string& s) { return s.empty() ? std::string(" ") : s; }

}  // namespace

void AddAFPServerViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    view()->setBackgroundColor(kit::Color::whiteColor());
    serverAddressLabel = makeLabel("IP Address");
    userNameLabel = makeLabel("User Name");
    passwdLabel = makeLabel("Password");
    serverAddressField = makeField();
    serverAddressField->setKeyboardType(kit::KeyboardType::Default);
    serverAddressField->setPlaceholder(localized("192.168.1.1 or 192.168.1.1/folder"));
    userNameField = makeField();
    passwdField = makeField();
    passwdField->setSecureTextEntry(true);
    for (auto& l : {serverAddressLabel, userNameLabel, passwdLabel}) view()->addSubview(l);
    for (auto& f : {serverAddressField, userNameField, passwdField}) {
        f->setDelegate(this);
        view()->addSubview(f);
    }
    navigationItem()->setRightBarButtonItem(
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Save, this, &AddAFPServerViewController::saveServerAddress));
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setBarStyle(kit::BarStyle::Black);
        nav->navigationBar()->setTranslucent(false);
    }
}

void AddAFPServerViewController::viewWillAppear(bool animated) {
    kit::ViewController::viewWillAppear(animated);
    if (serverDict.isDictionary()) {
        serverAddressField->setText(text(serverDict["serverAddress"]));
        userNameField->setText(text(serverDict["userName"]));
        passwdField->setText(text(serverDict["passwd"]));
        ListAFPServerViewController::shareInstance()->setOldSelect(-1);
    }
    layoutFields();
}

void AddAFPServerViewController::viewDidLayoutSubviews() { layoutFields(); }

unsigned AddAFPServerViewController::supportedInterfaceOrientations() {
    return kit::Device::currentDevice().userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad ? kit::InterfaceOrientationMaskAll
                                                                                            : kit::InterfaceOrientationMaskPortrait;
}

void AddAFPServerViewController::layoutFields() {
    auto bounds = view()->bounds();
    double margin = 20, width = bounds.width() - 2 * margin, y = 20;
    for (auto [label, field] : {std::pair{serverAddressLabel, serverAddressField}, {userNameLabel, userNameField},
                                {passwdLabel, passwdField}}) {
        if (!field) continue;
        label->setFrame({margin, y, width, 26});
        field->setFrame({margin, y + 28, width, 30});
        y += 70;
    }
}

bool AddAFPServerViewController::textFieldShouldReturn(kit::TextField& field) {
    if (&field == serverAddressField.get()) userNameField->becomeFirstResponder();
    else if (&field == userNameField.get()) passwdField->becomeFirstResponder();
    return true;
}

void AddAFPServerViewController::saveServerAddress() {
    auto address = serverAddressField->text();
    if (address.empty()) {
        openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized("Please check out the input information!"),
                                                     nullptr, localized("OK"));
        openAlert->show();
        return;
    }
    auto user = orSpace(userNameField->text()), password = orSpace(passwdField->text());
    if (!isAutoFindServer) {
        auto record = kit::Value::dictionary({{"serverAddress", address}, {"userName", user}, {"passwd", password}});
        auto list = credentials::updatedRecords(credentials::readRecords(informationArrayKey), serverDict, record);
        // The edited record's password leaves the keychain with it; the new one is written there.
        if (serverDict.isDictionary()) credentials::forgetRecordPassword(informationArrayKey, serverDict);
        credentials::writeRecords(informationArrayKey, list);
    } else if (hostString) {
        // Found servers are kept under their address without a port.
        auto hostPort = afp::AFPRemoteFiles::hostAndPort(address);
        credentials::writeItem(ListAFPServerViewController::kAutoServer, hostPort ? hostPort->first : address,
                               kit::Value::array({address, user, password}), ListAFPServerViewController::kAutoServerPassword);
        kit::UserDefaults::standardUserDefaults().synchronize();
        isAutoFindServer = false;
    }
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
