#include "app/shell/InternetUtilitiesViewController.h"

#include <map>

#include "app/afp/ListAFPServerViewController.h"
#include "app/cloud/DropboxTableViewController.h"
#include "app/ftp/ftpServerPathViewController.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/QuorivistaAboutViewController.h"
#include "app/shell/AssetBrowserController.h"
#include "app/shell/AssetBrowserSource.h"
#include "app/shell/InputURLController.h"
#include "app/shell/SourceStandInViewController.h"
#include "app/smb/ListServerViewController.h"
#include "app/webdav/ListWebDAVServerViewController.h"
#include "app/web/WebViewController.h"
#include "kit/foundation/StringTable.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"

namespace {

constexpr const char* kCellIdentifier = "Cell";

// Until their clients exist, the server lists are stand-ins that are, like the lists, one screen
// for the process.
std::shared_ptr<kit::ViewController> sharedStandIn(const std::string& screenName, const std::string& title) {
    static auto* screens = new std::map<std::string, std::shared_ptr<kit::ViewController>>();
    auto& screen = (*screens)[screenName];
    if (!screen) screen = std::make_shared<SourceStandInViewController>(screenName, title);
    return screen;
}

std::shared_ptr<kit::ViewController> newStandIn(const std::string& screenName, const std::string& title) {
    return std::make_shared<SourceStandInViewController>(screenName, title);
}

}  // namespace

InternetUtilitiesViewController::InternetUtilitiesViewController(kit::TableViewStyle style)
    : kit::TableViewController(style) {}

void InternetUtilitiesViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    setTitle(kit::localized("Network"));
    dataSourceArray1 = {kit::localized("Open Browser"), kit::localized("Input URL")};
    dataSourceArray2 = {kit::localized("File Share"),  kit::localized("UPnP Client"), kit::localized("WebDAV Client"),
                        kit::localized("TOSHIBA Share"), kit::localized("FTP Share"),  kit::localized("SFTP Share"),
                        kit::localized("NFS Share"),    kit::localized("AFP Share")};
    // The cloud services' names are the same in every language.
    dataSourceArray3 = {"Dropbox", "Google Drive", "SkyDrive", "Box"};
    dataSourceArray4 = {kit::localized("Camera Roll"), kit::localized("iPod Library")};

    settingsButton = kit::Button::buttonWithType(kit::ButtonType::Custom);
    settingsButton->setFrame({0, 0, 32, 32});
    settingsButton->setImage(kit::Image::imageNamed("settings.png"));
    settingsButton->setAccessibilityLabel("settings");
    settingsButton->addTarget(this, &InternetUtilitiesViewController::showMoreScreen, kit::ControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withCustomView(settingsButton));
}

void InternetUtilitiesViewController::showMoreScreen(kit::Button*) {
    pushScreen(std::make_shared<QuorivistaAboutViewController>(kit::TableViewStyle::Grouped));
}

void InternetUtilitiesViewController::pushScreen(std::shared_ptr<kit::ViewController> screen) {
    if (auto* nav = navigationController()) nav->pushViewController(std::move(screen), true);
}

const std::vector<std::string>* InternetUtilitiesViewController::rowsOf(int section) const {
    switch (section) {
        case 0: return &dataSourceArray1;
        case 1: return &dataSourceArray2;
        case 2: return &dataSourceArray3;
        case 3: return &dataSourceArray4;
        default: return nullptr;
    }
}

int InternetUtilitiesViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    auto* rows = rowsOf(section);
    return rows ? int(rows->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> InternetUtilitiesViewController::tableViewCellForRowAtIndexPath(
    kit::TableView& tableView, kit::IndexPath indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, kCellIdentifier);
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
    auto* rows = rowsOf(indexPath.section);
    if (rows && indexPath.row >= 0 && indexPath.row < int(rows->size()))
        cell->textLabel()->setText((*rows)[std::size_t(indexPath.row)]);
    return cell;
}

void InternetUtilitiesViewController::tableViewWillDisplayCellForRowAtIndexPath(kit::TableView&,
                                                                                kit::TableViewCell& cell,
                                                                                kit::IndexPath) {
    settings::applyColorSchemeToCell(cell);
}

void InternetUtilitiesViewController::tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath indexPath) {
    using Action = void (InternetUtilitiesViewController::*)();
    static const std::vector<std::vector<Action>> actions = {
        {&InternetUtilitiesViewController::openBrowser, &InternetUtilitiesViewController::inputURL},
        {&InternetUtilitiesViewController::smbFileShare, &InternetUtilitiesViewController::upnpFileShare,
         &InternetUtilitiesViewController::webDAVFileShare, &InternetUtilitiesViewController::toshibaFileShare,
         &InternetUtilitiesViewController::ftpFileShare, &InternetUtilitiesViewController::sftpFileShare,
         &InternetUtilitiesViewController::nfsFileShare, &InternetUtilitiesViewController::afpFileShare},
        {&InternetUtilitiesViewController::openDropbox, &InternetUtilitiesViewController::openGoogleDrive,
         &InternetUtilitiesViewController::openSkyDrive, &InternetUtilitiesViewController::openBox},
        {&InternetUtilitiesViewController::cameraRoll, &InternetUtilitiesViewController::localVideoFind},
    };
    if (indexPath.section < 0 || indexPath.section >= int(actions.size())) return;
    const auto& row = actions[std::size_t(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= int(row.size())) return;
    (this->*row[std::size_t(indexPath.row)])();
}

void InternetUtilitiesViewController::openBrowser() {
    pushScreen(std::make_shared<WebViewController>());
}

void InternetUtilitiesViewController::inputURL() { pushScreen(std::make_shared<InputURLController>()); }

void InternetUtilitiesViewController::smbFileShare() {
    pushScreen(ListServerViewController::shared());
}
void InternetUtilitiesViewController::upnpFileShare() {
    pushScreen(sharedStandIn("RootViewController", dataSourceArray2[1]));
}
void InternetUtilitiesViewController::webDAVFileShare() {
    pushScreen(ListWebDAVServerViewController::sharedInstance());
}
void InternetUtilitiesViewController::toshibaFileShare() {
    pushScreen(sharedStandIn("ListToshibaClientViewController", dataSourceArray2[3]));
}
void InternetUtilitiesViewController::ftpFileShare() {
    pushScreen(ftpServerPathViewController::shared());
}
void InternetUtilitiesViewController::sftpFileShare() {
    pushScreen(sharedStandIn("sftpServerPathViewController", dataSourceArray2[5]));
}
void InternetUtilitiesViewController::nfsFileShare() {
    pushScreen(sharedStandIn("ListNFSServerViewController", dataSourceArray2[6]));
}
void InternetUtilitiesViewController::afpFileShare() {
    pushScreen(ListAFPServerViewController::shared());
}

void InternetUtilitiesViewController::openDropbox() { pushScreen(std::make_shared<DropboxTableViewController>()); }
void InternetUtilitiesViewController::openGoogleDrive() {
    pushScreen(newStandIn("GDFileListViewController", dataSourceArray3[1]));
}
void InternetUtilitiesViewController::openSkyDrive() {
    pushScreen(newStandIn("SkyDriveListViewController", dataSourceArray3[2]));
}
void InternetUtilitiesViewController::openBox() { pushScreen(newStandIn("BoxFileViewController", dataSourceArray3[3])); }

void InternetUtilitiesViewController::cameraRoll() {
    pushScreen(AssetBrowserController::initWithSourceTypeModalPresentation(AssetBrowserSource::kCameraRoll, false));
}
void InternetUtilitiesViewController::localVideoFind() {
    pushScreen(AssetBrowserController::initWithSourceTypeModalPresentation(AssetBrowserSource::kIPodLibrary, false));
}
