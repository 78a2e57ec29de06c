#include "app/ftp/newDownloadTaskViewController.h"

#include <algorithm>
#include <functional>

#include "app/ftp/FTPServerAccess.h"
#include "app/ftp/FTPTextEncoding.h"
#include "app/ftp/ftpServerPathViewController.h"
#include "app/remote/ServerFormFields.h"
#include "app/settings/ServerCredentials.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TableViewController.h"

namespace {

using kit::localized;
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

constexpr auto makeLabel = remote::formLabel;
constexpr auto makeField = remote::formField;

// The 40 encoding names, the shown one checked: a tap takes a name and goes back.
class EncodingList : public kit::TableViewController {
public:
    EncodingList(std::string current, std::function<void(const std::string&)> chosen)
        : kit::TableViewController(kit::TableViewStyle::Plain), shown(std::move(current)), take(std::move(chosen)) {}
    void viewDidLoad() override {
        kit::TableViewController::viewDidLoad();
        setTitle(localized("Encoding"));
    }
    void viewWillAppear(bool animated) override {
        kit::TableViewController::viewWillAppear(animated);
        const auto& names = ftp::encodingNames();
        auto at = std::find(names.begin(), names.end(), shown);
        if (at != names.end())
            tableView()->scrollToRowAtIndexPath({0, static_cast<int>(at - names.begin())},
                                                kit::TableViewScrollPosition::Middle, false);
    }
    int tableViewNumberOfRowsInSection(kit::TableView&, int) override { return int(ftp::encodingNames().size()); }
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("EncodingCell");
        if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "EncodingCell");
        const auto& name = ftp::encodingNames().at(std::size_t(ip.row));
        cell->textLabel()->setText(name);
        cell->setAccessoryType(name == shown ? kit::TableViewCellAccessoryType::Checkmark
                                             : kit::TableViewCellAccessoryType::None);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) override {
        table.deselectRowAtIndexPath(ip, true);
        if (take) take(ftp::encodingNames().at(std::size_t(ip.row)));
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    }
    std::string className() const override { return "EncodingList"; }

private:
    std::string shown;
    std::function<void(const std::string&)> take;
};

}  // namespace

newDownloadTaskViewController::newDownloadTaskViewController() = default;

std::string newDownloadTaskViewController::encodingTitle() const {
    return encodingSelected ? encodingSelected->titleForState(kit::ControlStateNormal).value_or("UTF-8") : "UTF-8";
}

void newDownloadTaskViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    view()->setBackgroundColor(kit::Color::whiteColor());
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setBarStyle(kit::BarStyle::Black);
        nav->navigationBar()->setTranslucent(false);
    }
    saveServerBarButtonItem =
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Save, this, &newDownloadTaskViewController::saveServer);
    navigationItem()->setRightBarButtonItem(saveServerBarButtonItem);

    ftpServerLabel = makeLabel("FTP Servers");
    ftpServerLabel->setFont(kit::Font::boldSystemFontOfSize(17));
    ftpIpAddressLabel = makeLabel("IP Address");
    ftpAliasesLabel = makeLabel("Alias");
    ftpUserNameLabel = makeLabel("User Name");
    ftpPasswordLabel = makeLabel("Password");
    ftpPortLabel = makeLabel("Port");
    ftpEncodingLabel = makeLabel("Encoding");
    ftpPassiveModeLabel = makeLabel("Passive Mode");
    serverFilePath = makeField(kit::ReturnKeyType::Next);
    serverFilePath->setKeyboardType(kit::KeyboardType::URL);
    serverFilePath->setPlaceholder("192.168.1.5/pub");
    Aliases = makeField(kit::ReturnKeyType::Next);
    ftpUser = makeField(kit::ReturnKeyType::Next);
    ftpPass = makeField(kit::ReturnKeyType::Next);
    ftpPass->setSecureTextEntry(true);
    ftpPort = makeField(kit::ReturnKeyType::Done);
    ftpPort->setKeyboardType(kit::KeyboardType::NumberPad);
    ftpPort->setPlaceholder("21");
    encodingSelected = kit::Button::buttonWithType(kit::ButtonType::RoundedRect);
    encodingSelected->setTitle("UTF-8");
    encodingSelected->addTarget(this, &newDownloadTaskViewController::selectEncoding, kit::ControlEventTouchUpInside);
    passiveMode = std::make_shared<kit::Switch>();
    passiveMode->setOn(true);
    for (auto& f : {serverFilePath, Aliases, ftpUser, ftpPass, ftpPort}) f->setDelegate(this);
    for (auto& l : {ftpServerLabel, ftpIpAddressLabel, ftpAliasesLabel, ftpUserNameLabel, ftpPasswordLabel, ftpPortLabel,
                    ftpEncodingLabel, ftpPassiveModeLabel})
        view()->addSubview(l);
    for (auto& f : {serverFilePath, Aliases, ftpUser, ftpPass, ftpPort}) view()->addSubview(f);
    view()->addSubview(encodingSelected);
    view()->addSubview(passiveMode);
}

void newDownloadTaskViewController::viewWillAppear(bool animated) {
    kit::ViewController::viewWillAppear(animated);
    // Back from the encoding list: what was typed stays.
    if (choosingEncoding) {
        choosingEncoding = false;
        layout();
        return;
    }
    if (changeStatus) {
        serverFilePath->setText(ftpServerPath);
        ftpUser->setText(ftpUserName);
        ftpPass->setText(ftpPassWord);
        ftpPort->setText(ftpPortText);
        Aliases->setText(ftpAliases);
        encodingSelected->setTitle(ftpEncodingText.empty() ? std::string("UTF-8") : ftpEncodingText);
        passiveMode->setOn(ftp::isPassive(ftpServerPath));
    } else {
        for (auto& f : {serverFilePath, Aliases, ftpUser, ftpPass, ftpPort}) f->setText("");
        passiveMode->setOn(true);
        encodingSelected->setTitle("UTF-8");
    }
    currentEncodingText = encodingTitle();
    layout();
}

void newDownloadTaskViewController::viewDidLayoutSubviews() { layout(); }

void newDownloadTaskViewController::layout() {
    if (!isViewLoaded()) return;
    auto bounds = view()->bounds();
    double margin = 16, labelWidth = 120, rowHeight = 44;
    double fieldX = margin + labelWidth + 8;
    // Fields no wider than a phone's, also on a tablet.
    double fieldWidth = std::clamp(bounds.width() - fieldX - margin, 80.0, 360.0);
    double y = 12;
    ftpServerLabel->setFrame({margin, y, bounds.width() - 2 * margin, 30});
    y += 40;
    std::pair<std::shared_ptr<kit::Label>, std::shared_ptr<kit::View>> rows[] = {
        {ftpIpAddressLabel, serverFilePath}, {ftpAliasesLabel, Aliases},   {ftpUserNameLabel, ftpUser},
        {ftpPasswordLabel, ftpPass},         {ftpPortLabel, ftpPort},      {ftpEncodingLabel, encodingSelected},
        {ftpPassiveModeLabel, passiveMode}};
    for (auto& [label, control] : rows) {
        label->setFrame({margin, y + 7, labelWidth, 24});
        if (control == passiveMode) control->setFrame({fieldX, y + 6, 51, 31});
        else control->setFrame({fieldX, y + 5, fieldWidth, 32});
        y += rowHeight;
    }
}

bool newDownloadTaskViewController::textFieldShouldReturn(kit::TextField& field) {
    const std::shared_ptr<kit::TextField> order[] = {serverFilePath, Aliases, ftpUser, ftpPass, ftpPort};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        if (order[i].get() == &field) {
            order[i + 1]->becomeFirstResponder();
            return true;
        }
    field.resignFirstResponder();
    return true;
}

void newDownloadTaskViewController::selectEncoding() {
    for (auto& f : {serverFilePath, Aliases, ftpUser, ftpPass, ftpPort}) f->resignFirstResponder();
    choosingEncoding = true;
    auto list = std::make_shared<EncodingList>(encodingTitle(), [weak = kit::weak(this)](const std::string& name) {
        if (auto self = weak.lock()) self->encodingSelected->setTitle(name);
    });
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

void newDownloadTaskViewController::saveServer() {
    const std::string address = serverFilePath->text();
    if (address.empty()) {
        alert = std::make_shared<kit::AlertView>(localized("Warning"), localized("Please check out the input information!"),
                                                 nullptr, localized("OK"));
        alert->show();
        return;
    }
    // A password typed without a user name is dropped: an anonymous login has none.
    std::string user = ftpUser->text();
    std::string pass = user.empty() ? std::string() : ftpPass->text();
    std::string port = ftpPort->text();
    std::string encoding = encodingTitle();
    using List = ftpServerPathViewController;
    if (!isAutoFindServer) {
        std::string alias = Aliases->text();
        std::string title = alias.empty() ? address : alias;
        auto entry = kit::Value::array({address, user, pass, port, encoding});
        if (!alias.empty()) entry.arr().push_back(kit::Value(alias));
        if (changeStatus && !ftpServerTitle.empty() && ftpServerTitle != title)
            credentials::removeItem(List::kFtpServer, ftpServerTitle);
        credentials::writeItem(List::kFtpServer, title, entry, List::kSavedPassword);
        ftp::setPassiveModeValue(address, passiveMode->isOn());
    } else if (!isServiceResolve) {
        credentials::writeItem(List::kFtpAutoServer, address, kit::Value::array({address, user, pass, port, encoding}),
                               List::kFoundPassword);
    } else {
        credentials::writeItem(List::kFTPAutoFindServer, address,
                               kit::Value::array({hostName, address, user, pass, port, encoding}), List::kScannedPassword);
    }
    defaults().synchronize();
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
