#include "app/files/FileManagerTableViewController.h"

#include <algorithm>

#include "app/files/BackgroundCopy.h"
#include "app/files/FileItemTableCell.h"
#include "app/files/FileListing.h"
#include "app/files/FileNaming.h"
#include "app/files/FilePlacing.h"
#include "app/files/FolderPasswordKeys.h"
#include "app/files/RarArchive.h"
#include "app/files/ZipArchive.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/PasswordStore.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Toolbar.h"

using kit::localized;
namespace text = kit::text;

namespace {

constexpr std::int64_t kLargestMailAttachment = 14999999;
constexpr double kToolbarHeight = 44;
constexpr double kToolbarHeightPhoneLandscape = 32;

// What a file's sheet offers, by its tag: the items in order, the cancel button after them.
enum class FileAction { Rename, Delete, Decompress, Email, OpenIn };
struct FileSheet {
    const char* tag;
    std::vector<FileAction> actions;
};
const std::vector<FileSheet>& fileSheets() {
    using A = FileAction;
    static const std::vector<FileSheet> sheets = {
        {"zipWithEmailWithOpenin", {A::Rename, A::Delete, A::Decompress, A::Email, A::OpenIn}},
        {"zipWithOpenin", {A::Rename, A::Delete, A::Decompress, A::OpenIn}},
        {"RARWithEmail", {A::Rename, A::Delete, A::Decompress, A::Email, A::OpenIn}},
        {"RAR", {A::Rename, A::Delete, A::Decompress, A::OpenIn}},
        {"fileWithEmailWithOpenin", {A::Rename, A::Delete, A::Email, A::OpenIn}},
        {"fileWithOpenin", {A::Rename, A::Delete, A::OpenIn}},
    };
    return sheets;
}
const FileSheet* fileSheetTagged(const std::string& tag) {
    for (auto& s : fileSheets())
        if (tag == s.tag) return &s;
    return nullptr;
}
std::string actionTitle(FileAction a) {
    switch (a) {
    case FileAction::Rename: return localized("Rename");
    case FileAction::Delete: return localized("Delete");
    case FileAction::Decompress: return localized("Decompress");
    case FileAction::Email: return localized("Email as attachment");
    case FileAction::OpenIn: return localized("Open in");
    }
    return {};
}

bool isZipArchive(const std::string& path) { return text::hasSuffixCaseInsensitive(path, ".zip"); }
bool isRarArchive(const std::string& path) { return text::hasSuffixCaseInsensitive(path, ".rar"); }

std::int64_t fileSize(const std::string& path) {
    auto a = kit::FileManager::attributesOfItem(path);
    return a ? static_cast<std::int64_t>(a->size) : 0;
}

bool existsAt(const std::string& path) { return kit::FileManager::fileExists(path); }

// One HUD for all managers, made anew for every extraction.
std::shared_ptr<kit::ProgressHUD>& extractionHUD() {
    static auto* hud = new std::shared_ptr<kit::ProgressHUD>();
    return *hud;
}

std::shared_ptr<FileManagerTableViewController>& sharedSlot() {
    static auto* slot = new std::shared_ptr<FileManagerTableViewController>();
    return *slot;
}

}  // namespace

std::shared_ptr<FileManagerTableViewController> FileManagerTableViewController::sharedInstance() {
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<FileManagerTableViewController>();
    return slot;
}

void FileManagerTableViewController::discardSharedInstance() { sharedSlot().reset(); }

FileManagerTableViewController::FileManagerTableViewController()
    : kit::TableViewController(kit::TableViewStyle::Plain) {}

FileManagerTableViewController::~FileManagerTableViewController() {
    if (popoverController) popoverController->setDelegate(nullptr);
    if (actionToolbar) actionToolbar->removeFromSuperview();
}

// ---- Screen -----------------------------------------------------------------------------------

void FileManagerTableViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        localized("Edit"), kit::BarButtonItemStyle::Bordered, this, &FileManagerTableViewController::editButtonItemPressed));

    actionToolbar = std::make_shared<kit::Toolbar>();
    actionToolbar->setBarStyle(kit::BarStyle::Black);
    using Self = FileManagerTableViewController;
    auto titled = [this](const char* title, void (Self::*action)(kit::Object*)) {
        return kit::BarButtonItem::withTitle(localized(title), kit::BarButtonItemStyle::Bordered, this, action);
    };
    flexSpace = kit::BarButtonItem::flexibleSpace();
    addFolderBarItem = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Add, this, &Self::addFolder);
    sortFilesButton = titled("Sort", &Self::showPopover);
    cutBarItem = titled("Cut", &Self::cutItem);
    copyBarItem = titled("Copy", &Self::copyItem);
    pasteBarItem = titled("Paste", &Self::pasteItem);
    selectAll = titled("Select All", &Self::selectAllFile);
    unSelectAll = titled("Select None", &Self::unselectAllFile);
    deleteBarItem = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Trash, this, &Self::deleteItem);

    tableView()->setAllowsSelectionDuringEditing(true);
    auto inset = tableView()->contentInset();
    inset.bottom = kToolbarHeight;
    tableView()->setContentInset(inset);
}

void FileManagerTableViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    if (settings::isOn(settings::kITunesSharingSwitch))
        DocumentDirectory::moveInDocument();
    else
        DocumentDirectory::moveOutDocument();
    if (auto nav = navigationController()) nav->view()->addSubview(actionToolbar);
    if (currentPath.empty()) currentPath = DocumentDirectory::currentDocumentDirectory();
    if (!checkedFileDictionary) checkedFileDictionary = std::make_shared<CheckedFiles>();
    if (!tempCheckedFileDictionary) tempCheckedFileDictionary = std::make_shared<CheckedFiles>();
    freshToolbar();
    reloadAllFiles();
    setTitle(text::lastPathComponent(currentPath));
    layoutToolbar();
    settings::applyColorSchemeToScreen(*view(), tableView().get());
}

void FileManagerTableViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (actionToolbar) actionToolbar->removeFromSuperview();
}

void FileManagerTableViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o,
                                                                              double duration) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, duration);
    if (actionToolbar) actionToolbar->setHidden(true);
}

void FileManagerTableViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    layoutToolbar();
    if (actionToolbar) actionToolbar->setHidden(false);
}

unsigned FileManagerTableViewController::supportedInterfaceOrientations() { return kit::InterfaceOrientationMaskAll; }

void FileManagerTableViewController::layoutToolbar() {
    auto nav = navigationController();
    if (!nav || !actionToolbar) return;
    bool pad = kit::Device::currentDevice().userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad;
    double height = (pad || kit::isPortrait(interfaceOrientation())) ? kToolbarHeight : kToolbarHeightPhoneLandscape;
    kit::Rect bounds = nav->view()->bounds();
    actionToolbar->setFrame({0, bounds.height() - height, bounds.width(), height});
    auto inset = tableView()->contentInset();
    inset.bottom = height;
    tableView()->setContentInset(inset);
}

void FileManagerTableViewController::freshToolbar() {
    if (!actionToolbar) return;
    if (isEditing()) {
        bool anySelected = tempCheckedFileDictionary && !tempCheckedFileDictionary->empty();
        actionToolbar->setItems({anySelected ? unSelectAll : selectAll, flexSpace, deleteBarItem, flexSpace, cutBarItem,
                                 flexSpace, copyBarItem, flexSpace});
    } else {
        bool anyInClipboard = checkedFileDictionary && !checkedFileDictionary->empty();
        actionToolbar->setItems(
            {sortFilesButton, flexSpace, anyInClipboard ? pasteBarItem : flexSpace, flexSpace, addFolderBarItem});
    }
}

// ---- Listing ----------------------------------------------------------------------------------

void FileManagerTableViewController::reloadAllFiles() {
    bool hideEmptyInbox = kit::Device::currentDevice().systemVersionAtLeast("7.0") &&
                          settings::isOff(settings::kITunesSharingSwitch);
    auto listing = files::listFolder(currentPath, hideEmptyInbox);
    dirListArray = std::move(listing.folders);
    fileListArray = std::move(listing.files);
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey(settings::kDocumentSortFileKey)) defaults.setInteger(settings::kDocumentSortFileKey, 0);
    sortFileBySortType(static_cast<std::int32_t>(defaults.integerForKey(settings::kDocumentSortFileKey)));
}

void FileManagerTableViewController::sortFileBySortType(std::int32_t sortType) {
    files::sortEntries(dirListArray, sortType);
    files::sortEntries(fileListArray, sortType);
    allFilesArray = dirListArray;
    allFilesArray.insert(allFilesArray.end(), fileListArray.begin(), fileListArray.end());
    if (isViewLoaded()) tableView()->reloadData();
}

std::string FileManagerTableViewController::formattedFileSize(std::uint64_t size) {
    return files::formattedFileSize(size);
}

bool FileManagerTableViewController::isFolder(const kit::Value& row) const { return !row.contains(files::kFileSize); }

const kit::Value* FileManagerTableViewController::currentRow() const {
    if (!currentIndexPath || currentIndexPath->row < 0 || std::size_t(currentIndexPath->row) >= allFilesArray.size())
        return nullptr;
    return &allFilesArray[std::size_t(currentIndexPath->row)];
}

std::optional<std::string> FileManagerTableViewController::folderKey(const std::string& path) const {
    return DocumentDirectory::passwordPathOfRealPath(path);
}

// ---- Rows -------------------------------------------------------------------------------------

int FileManagerTableViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) {
    return int(allFilesArray.size());
}

std::shared_ptr<kit::TableViewCell> FileManagerTableViewController::tableViewCellForRowAtIndexPath(
    kit::TableView& table, kit::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<FileItemTableCell>(table.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell) cell = std::make_shared<FileItemTableCell>(kit::TableViewCellStyle::Subtitle, "Cell");
    const kit::Value& row = allFilesArray.at(std::size_t(ip.row));
    if (isEditing()) cell->setChecked(tempCheckedFileDictionary && tempCheckedFileDictionary->count(row[files::kFilePath].str()));
    auto title = cell->textLabel();
    title->setText(row[files::kFilename].str());
    title->setFont(title->font().fontWithSize(17));
    if (isFolder(row)) {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::DetailDisclosureButton);
        cell->detailTextLabel()->setText("");
    } else {
        cell->setAccessoryType(kit::TableViewCellAccessoryType::None);
        std::string date = kit::DateFormatter::localizedString(row[files::kFileModificationDate].date(),
                                                                kit::DateFormatter::Style::Medium,
                                                                kit::DateFormatter::Style::Medium);
        cell->detailTextLabel()->setText(formattedFileSize(std::uint64_t(row[files::kFileSize].toInteger())) +
                                         text::format(" %@", date));
    }
    settings::applyColorSchemeToCell(*cell);
    return cell;
}

kit::TableViewCellEditingStyle FileManagerTableViewController::tableViewEditingStyleForRowAtIndexPath(kit::TableView&,
                                                                                                      kit::IndexPath) {
    return kit::TableViewCellEditingStyle::None;
}

void FileManagerTableViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    currentIndexPath = ip;
    const kit::Value* row = currentRow();
    if (!row) return;
    std::string path = (*row)[files::kFilePath].str();
    if (isEditing()) {
        bool checked = !tempCheckedFileDictionary->count(path);
        if (checked)
            (*tempCheckedFileDictionary)[path] = true;
        else
            tempCheckedFileDictionary->erase(path);
        if (auto cell = std::dynamic_pointer_cast<FileItemTableCell>(table.cellForRowAtIndexPath(ip)))
            cell->setChecked(checked);
        freshToolbar();
    } else if (isFolder(*row)) {
        auto key = folderKey(path);
        auto entry = key ? PasswordStore::lookup(*key) : std::nullopt;
        if (entry) {
            savedPassword = *entry;
            selectedDir = path;
            showPasswordPrompt(localized("Enter password"), "checkPassword");
        } else {
            openSubManager(path);
        }
    } else {
        showFileSheet();
    }
    table.deselectRowAtIndexPath(ip, true);
}

void FileManagerTableViewController::openSubManager(const std::string& folder) {
    if (!subFileManagerTableViewController)
        subFileManagerTableViewController = std::make_shared<FileManagerTableViewController>();
    auto& sub = *subFileManagerTableViewController;
    sub.setCurrentPath(folder);
    sub.setCheckedFileDictionary(checkedFileDictionary);
    sub.setTempCheckedFileDictionary(tempCheckedFileDictionary);
    sub.setEditType(sharedInstance()->getEditType());
    if (auto nav = navigationController()) nav->pushViewController(subFileManagerTableViewController, true);
}

// ---- Selection mode and clipboard -------------------------------------------------------------

void FileManagerTableViewController::editButtonItemPressed(kit::Object*) {
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        localized("Done"), kit::BarButtonItemStyle::Done, this, &FileManagerTableViewController::doneButtonItemPressed));
    tempCheckedFileDictionary->clear();
    setEditing(true, true);
    freshToolbar();
}

void FileManagerTableViewController::doneButtonItemPressed(kit::Object* sender) {
    navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withTitle(
        localized("Edit"), kit::BarButtonItemStyle::Bordered, this, &FileManagerTableViewController::editButtonItemPressed));
    tempCheckedFileDictionary->clear();
    // The person's Done ends the clipboard too; the operations that end editing keep it.
    if (sender) checkedFileDictionary->clear();
    setEditing(false, true);
    freshToolbar();
}

void FileManagerTableViewController::selectAllFile(kit::Object*) {
    if (!isEditing()) return;
    for (auto& row : allFilesArray) (*tempCheckedFileDictionary)[row[files::kFilePath].str()] = true;
    for (auto& cell : tableView()->visibleCells())
        if (auto c = std::dynamic_pointer_cast<FileItemTableCell>(cell)) c->setChecked(true);
    freshToolbar();
}

void FileManagerTableViewController::unselectAllFile(kit::Object*) {
    if (!isEditing()) return;
    for (auto& row : allFilesArray) tempCheckedFileDictionary->erase(row[files::kFilePath].str());
    for (auto& cell : tableView()->visibleCells())
        if (auto c = std::dynamic_pointer_cast<FileItemTableCell>(cell)) c->setChecked(false);
    freshToolbar();
}

void FileManagerTableViewController::cutItem(kit::Object*) {
    if (!tempCheckedFileDictionary->empty()) *checkedFileDictionary = *tempCheckedFileDictionary;
    freshToolbar();
    sharedInstance()->setEditType(Cut);
    doneButtonItemPressed(nullptr);
}

void FileManagerTableViewController::copyItem(kit::Object*) {
    if (!tempCheckedFileDictionary->empty()) *checkedFileDictionary = *tempCheckedFileDictionary;
    freshToolbar();
    sharedInstance()->setEditType(Copy);
    doneButtonItemPressed(nullptr);
}

void FileManagerTableViewController::pasteItem(kit::Object*) {
    doneButtonItemPressed(nullptr);
    std::vector<std::string> heldBack;
    auto store = PasswordStore::read();
    // The mode is the stack's, kept by the shared manager.
    std::int32_t mode = sharedInstance()->getEditType();
    for (auto& [source, flag] : *checkedFileDictionary) {
        std::string target = text::appendingPathComponent(currentPath, text::lastPathComponent(source));
        bool isDirectory = false;
        if (!kit::FileManager::fileExists(source, &isDirectory)) continue;
        auto key = folderKey(source);
        if (isDirectory && key && store && files::isHeldBack(*store, *key)) {
            heldBack.push_back(source);
            continue;
        }
        // A folder never goes into itself or one of its own sub-folders.
        if (isDirectory && files::isPasteIntoItself(source, currentPath)) continue;
        if (mode == Cut) {
            if (target == source) continue;
            target = files::freeNumberedPath(target, text::pathExtension(source), existsAt);
            if (target.empty() || !kit::FileManager::moveItem(source, target)) continue;
            auto newKey = folderKey(target);
            if (isDirectory && key && newKey)
                PasswordStore::update([&](kit::Value& s) { return files::moveFolderKeys(s, *key, *newKey); });
        } else if (mode == Copy) {
            copyFileInBackground(source, target);
        }
    }
    if (!heldBack.empty())
        showHeldBackAlert(heldBack, "This directory hasn't be moved because of password protection\n",
                          "These directories haven't be moved because of password protection\n", false);
    checkedFileDictionary->clear();
    freshToolbar();
    reloadAllFiles();
    doneButtonItemPressed(nullptr);
}

void FileManagerTableViewController::copyFileInBackground(const std::string& source, const std::string& target) {
    files::copyInBackground(source, target, [weak = kit::weak(this), source](const std::string& finalTarget, bool copied) {
        if (weak.expired()) return;
        kit::Timer::scheduled(1.0, true, [weak, source, finalTarget, copied](kit::Timer& timer) {
            if (auto self = weak.lock())
                self->updateTableData(timer, source, finalTarget, copied);
            else
                timer.invalidate();
        });
    });
}

void FileManagerTableViewController::updateTableData(kit::Timer& timer, const std::string& source,
                                                     const std::string& target, bool copied) {
    auto from = kit::FileManager::attributesOfItem(source);
    auto to = kit::FileManager::attributesOfItem(target);
    // A failed copy never reaches the size of its source, and a folder's size says nothing of its
    // contents: those stop at the first tick, when the copy has already ended.
    bool done = !copied || !from || !to || from->size == to->size ||
                to->type == kit::FileAttributes::Type::Directory;
    if (!done) return;
    timer.invalidate();
    reloadAllFiles();
}

// ---- Sort popover -----------------------------------------------------------------------------

void FileManagerTableViewController::showPopover(kit::Object*) {
    popoverController = FileSortViewController::toggle(popoverController, *this, this,
                                                       std::string(settings::kDocumentSortFileKey),
                                                       sortFilesButton.get(), *actionToolbar, this);
}

void FileManagerTableViewController::popoverControllerDidDismissPopover(kit::PopoverController&) {
    popoverController.reset();
}

// ---- Prompts ----------------------------------------------------------------------------------

void FileManagerTableViewController::showPasswordPrompt(const std::string& title, const std::string& tag) {
    openAlert = std::make_shared<kit::AlertView>(title, std::nullopt, this, localized("Cancel"),
                                                 std::vector<std::string>{localized("OK")});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::SecureTextInput);
    emailTextField = openAlert->textFieldAtIndex(0);
    emailTextField->setTextAlignment(kit::TextAlignment::Center);
    alertViewTag = tag;
    openAlert->show();
}

void FileManagerTableViewController::showResultAlert(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<kit::AlertView>(localized(title), localized(message), nullptr, localized("OK"));
    alert->show();
}

void FileManagerTableViewController::showHeldBackAlert(const std::vector<std::string>& folders,
                                                       const std::string& one, const std::string& several,
                                                       bool countInMessage) {
    std::string message = folders.size() == 1 ? localized(one)
                          : countInMessage    ? text::format(localized(several), folders.size())
                                              : localized(several);
    for (auto& path : folders) message += path + " ";
    auto alert = std::make_shared<kit::AlertView>("Warning!", message, nullptr, "OK");
    alert->show();
}

void FileManagerTableViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) {
    if (buttonIndex == alert.cancelButtonIndex()) return;
    std::string tag = alertViewTag;
    auto typed = [this] { return emailTextField ? emailTextField->text() : std::string(); };
    if (tag == "addFolder") {
        std::string name = folderName ? folderName->text() : std::string();
        // "a/b" makes a folder a holding b; nothing leaves this folder, not even through a link.
        auto names = files::nestedFolderNames(name);
        if (!names) return addFolder(nullptr);  // asks again
        files::makeNestedFolders(currentPath, *names);
        reloadAllFiles();
    } else if (tag == "rename") {
        if (auto row = currentRow()) rename((*row)[files::kFilePath].str(), typed());
    } else if (tag == "deleteItem") {
        auto store = PasswordStore::read();
        std::vector<std::string> heldBack;
        for (auto& [path, flag] : *tempCheckedFileDictionary) {
            bool isDirectory = false;
            if (!kit::FileManager::fileExists(path, &isDirectory) && !kit::FileManager::attributesOfItem(path)) continue;
            auto key = folderKey(path);
            if (isDirectory && key && store && files::isHeldBack(*store, *key)) {
                heldBack.push_back(path);
                continue;
            }
            kit::FileManager::removeItem(path);
        }
        if (!heldBack.empty())
            showHeldBackAlert(heldBack, "This directory hasn't be deleted because of password protection\n",
                              "These %d directories haven't be deleted because of password protection\n", true);
        tempCheckedFileDictionary->clear();
        doneButtonItemPressed(nullptr);
        reloadAllFiles();
    } else if (tag == "setPassword") {
        firstPassword = typed();
        if (PasswordStore::hasAcceptableLength(firstPassword))
            showPasswordPrompt(localized("Re-enter password"), "confirmPassword");
        else
            showResultAlert("Warning", "The length of password should between 4 and 25\n");
    } else if (tag == "confirmPassword") {
        if (typed() != firstPassword) return showResultAlert("Failed", "Passwords did not match\n");
        auto key = folderKey(selectedDir);
        // A store that cannot be written has not turned the password on.
        if (!key || !PasswordStore::set(*key, firstPassword)) return showResultAlert("Failed", "");
        showResultAlert("Success", "Password is turned on\n");
    } else if (tag == "clearPassword") {
        auto key = folderKey(selectedDir);
        if (!key || !PasswordStore::check(typed(), *key)) return showResultAlert("Failed", "Wrong password\n");
        if (!PasswordStore::clear(*key)) return showResultAlert("Failed", "");
        showResultAlert("Success", "Password is turned off\n");
    } else if (tag == "checkPassword" || tag == "checkRenamePassword" || tag == "checkDeletePassword") {
        if (!PasswordStore::matches(savedPassword, typed())) return showResultAlert("Failed", "Wrong password\n");
        if (tag == "checkPassword") {
            openSubManager(selectedDir);
        } else if (tag == "checkRenamePassword") {
            renamePrompt();
        } else {
            auto key = folderKey(selectedDir);
            if (kit::FileManager::removeItem(selectedDir) && key)
                PasswordStore::update([&](kit::Value& s) { return files::removeFolderKeys(s, *key); });
            reloadAllFiles();
        }
    } else if (tag == "delete") {
        deleteFile();
    }
}

// ---- Rename, delete, new folder, folder passwords ---------------------------------------------

void FileManagerTableViewController::renameFile() {
    const kit::Value* row = currentRow();
    if (!row) return;
    std::string path = (*row)[files::kFilePath].str();
    auto key = folderKey(path);
    if (auto entry = key ? PasswordStore::lookup(*key) : std::nullopt) {
        savedPassword = *entry;
        selectedDir = path;
        return showPasswordPrompt(localized("Enter password"), "checkRenamePassword");
    }
    renamePrompt();
}

void FileManagerTableViewController::renamePrompt() {
    const kit::Value* row = currentRow();
    if (!row) return;
    openAlert = std::make_shared<kit::AlertView>("Rename", std::nullopt, this, "Cancel", std::vector<std::string>{"OK"});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::PlainTextInput);
    emailTextField = openAlert->textFieldAtIndex(0);
    emailTextField->setText((*row)[files::kFilename].str());
    emailTextField->setTextAlignment(kit::TextAlignment::Center);
    alertViewTag = "rename";
    openAlert->show();
}

void FileManagerTableViewController::rename(const std::string& path, const std::string& newName) {
    // A name is one item in the same folder: no path separator, not "." or "..".
    if (files::isValidItemName(newName)) {
        std::string target = text::appendingPathComponent(text::deletingLastPathComponent(path), newName);
        bool isDirectory = false;
        kit::FileManager::fileExists(path, &isDirectory);
        auto oldKey = folderKey(path);
        if (target != path && kit::FileManager::moveItem(path, target) && isDirectory && oldKey) {
            // The folder's password, and those of folders inside it, follow it to its new name.
            if (auto newKey = folderKey(target))
                PasswordStore::update([&](kit::Value& s) { return files::moveFolderKeys(s, *oldKey, *newKey); });
        }
    }
    reloadAllFiles();
}

void FileManagerTableViewController::deleteFileAlert() {
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized("Are you sure you want to delete?"),
                                                 this, localized("Cancel"), std::vector<std::string>{localized("OK")});
    alertViewTag = "delete";
    openAlert->show();
}

void FileManagerTableViewController::deleteFile() {
    const kit::Value* row = currentRow();
    if (!row) return;
    std::string path = (*row)[files::kFilePath].str();
    bool isDirectory = false;
    kit::FileManager::fileExists(path, &isDirectory);
    auto key = folderKey(path);
    auto store = PasswordStore::read();
    if (isDirectory && key && store) {
        // Deleting a folder would delete the protected folders inside it without their passwords.
        if (files::hasProtectedFolderBelow(*store, *key)) {
            showHeldBackAlert({path}, "This directory hasn't be deleted because of password protection\n",
                              "These %d directories haven't be deleted because of password protection\n", true);
            return reloadAllFiles();
        }
        if (auto entry = PasswordStore::lookup(store, *key)) {
            savedPassword = *entry;
            selectedDir = path;
            showPasswordPrompt(localized("Enter password"), "checkDeletePassword");
            return reloadAllFiles();
        }
    }
    kit::FileManager::removeItem(path);
    reloadAllFiles();
}

void FileManagerTableViewController::addFolder(kit::Object*) {
    openAlert = std::make_shared<kit::AlertView>(localized("Please input folder name!"), std::nullopt, this,
                                                 localized("Cancel"), std::vector<std::string>{localized("Create")});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::PlainTextInput);
    folderName = openAlert->textFieldAtIndex(0);
    folderName->setPlaceholder(localized("Folder Name"));
    folderName->setTextAlignment(kit::TextAlignment::Left);
    folderName->setDelegate(this);
    alertViewTag = "addFolder";
    openAlert->show();
}

void FileManagerTableViewController::deleteItem(kit::Object*) {
    openAlert = std::make_shared<kit::AlertView>(localized("Warning"), localized("Delete selected items?"), this,
                                                 localized("Cancel"), std::vector<std::string>{localized("Yes")});
    alertViewTag = "deleteItem";
    openAlert->show();
}

void FileManagerTableViewController::setPassword() { showPasswordPrompt(localized("Enter password"), "setPassword"); }

void FileManagerTableViewController::clearPassword() {
    showPasswordPrompt(localized("Enter old password"), "clearPassword");
}

void FileManagerTableViewController::checkPassword() { showPasswordPrompt(localized("Enter password"), "checkPassword"); }

void FileManagerTableViewController::checkRenamePassword() {
    showPasswordPrompt(localized("Enter password"), "checkRenamePassword");
}

void FileManagerTableViewController::checkDeletePassword() {
    showPasswordPrompt(localized("Enter password"), "checkDeletePassword");
}

// ---- Sheets -----------------------------------------------------------------------------------

void FileManagerTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&,
                                                                                       kit::IndexPath ip) {
    currentIndexPath = ip;
    showFolderSheet();
}

void FileManagerTableViewController::showFolderSheet() {
    const kit::Value* row = currentRow();
    if (!row) return;
    selectedDir = (*row)[files::kFilePath].str();
    auto key = folderKey(selectedDir);
    auto entry = key ? PasswordStore::lookup(*key) : std::nullopt;
    savedPassword = entry.value_or("");
    openSheet = std::make_shared<kit::ActionSheet>(
        std::nullopt, this, localized("Cancel"), std::nullopt,
        std::vector<std::string>{localized("Rename"), localized("Delete"),
                                 localized(entry ? "Turn password off" : "Turn password on")});
    actionSheetTag = entry ? "dir-clearPassword" : "dir-setPassword";
    openSheet->showFromRectInViewAnimated(tableView()->rectForRowAtIndexPath(*currentIndexPath), tableView().get(), true);
}

void FileManagerTableViewController::showFileSheet() {
    const kit::Value* row = currentRow();
    if (!row) return;
    std::string path = (*row)[files::kFilePath].str();
    bool mail = fileSize(path) <= kLargestMailAttachment;
    const char* tag = isZipArchive(path)   ? (mail ? "zipWithEmailWithOpenin" : "zipWithOpenin")
                      : isRarArchive(path) ? (mail ? "RARWithEmail" : "RAR")
                                           : (mail ? "fileWithEmailWithOpenin" : "fileWithOpenin");
    std::vector<std::string> titles;
    for (auto a : fileSheetTagged(tag)->actions) titles.push_back(actionTitle(a));
    openSheet = std::make_shared<kit::ActionSheet>(std::nullopt, this, localized("Cancel"), std::nullopt, titles);
    actionSheetTag = tag;
    openSheet->showFromRectInViewAnimated(tableView()->rectForRowAtIndexPath(*currentIndexPath), tableView().get(), true);
}

void FileManagerTableViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) {
    if (buttonIndex == sheet.cancelButtonIndex() || buttonIndex < 0) return;
    if (actionSheetTag == "dir-setPassword" || actionSheetTag == "dir-clearPassword") {
        switch (buttonIndex) {
        case 0: return renameFile();
        case 1: return deleteFileAlert();
        case 2: return actionSheetTag == "dir-clearPassword" ? clearPassword() : setPassword();
        default: return;
        }
    }
    const FileSheet* fileSheet = fileSheetTagged(actionSheetTag);
    if (!fileSheet || std::size_t(buttonIndex) >= fileSheet->actions.size()) return;
    const kit::Value* row = currentRow();
    if (!row) return;
    std::string path = (*row)[files::kFilePath].str();
    switch (fileSheet->actions[std::size_t(buttonIndex)]) {
    case FileAction::Rename: return renameFile();
    case FileAction::Delete: return deleteFileAlert();
    case FileAction::Decompress: return isZipArchive(path) ? decompress() : decompressRAR(path);
    case FileAction::Email:
        // The size is read again, except for RAR archives.
        if (actionSheetTag != "RARWithEmail" && fileSize(path) > kLargestMailAttachment) return;
        return emailFile();
    case FileAction::OpenIn: return openFileWithDocInteraction(path);
    }
}

// ---- Archives ---------------------------------------------------------------------------------

void FileManagerTableViewController::runUnderHUD(std::function<files::ExtractionResult()> work) {
    auto nav = navigationController();
    kit::View* host = nav ? nav->view().get() : view().get();
    auto& hud = extractionHUD();
    if (hud) hud->removeFromSuperview();
    hud = std::make_shared<kit::ProgressHUD>(host);
    host->addSubview(hud);
    hud->setDetailsLabelText(localized("Decompressing..."));
    hud->setRemoveFromSuperViewOnHide(true);
    hud->showWhileExecuting(
        [weak = kit::weak(this), work = std::move(work)] {
            files::ExtractionResult result = work();
            kit::dispatchMain([weak, result] {
                auto self = weak.lock();
                if (!self) return;
                self->reloadAllFiles();
                self->showExtractionResult(result);
            });
        },
        true);
}

void FileManagerTableViewController::showExtractionResult(const files::ExtractionResult& result) {
    // An archive that could not be read, or stopped part-way, must not look extracted; a full
    // disk is said as such (and nothing was kept); left-out entries are named by their cause.
    if (result.noSpace)
        return showResultAlert("Failed", "There is not enough free space to decompress this archive; nothing was extracted.");
    if (!result.opened || !result.complete)
        return showResultAlert("Failed", "The archive is damaged or cannot be read; not everything was extracted.");
    std::vector<std::string> causes;
    if (result.refusedOutside > 0)
        causes.push_back(localized("Some entries were not extracted: they would have been written outside the folder."));
    if (result.refusedNames > 0)
        causes.push_back(localized("Some entries were not extracted: their names could not be read."));
    if (result.refusedKinds > 0)
        causes.push_back(localized("Some entries were not extracted: devices, pipes, hard links to anything but a file, "
                                   "and entries inside a file are not made."));
    if (causes.empty()) return;
    auto alert = std::make_shared<kit::AlertView>(localized("Warning"), text::join(causes, "\n"), nullptr, localized("OK"));
    alert->show();
}

std::shared_ptr<kit::ProgressHUD> FileManagerTableViewController::extractionProgressHUD() { return extractionHUD(); }

void FileManagerTableViewController::decompress() {
    const kit::Value* row = currentRow();
    if (!row) return;
    // The target is worked out here, from the listing the person sees; the worker only extracts.
    std::string archive = (*row)[files::kFilePath].str();
    std::string target = files::zipExtractionTarget(archive, allFilesArray);
    runUnderHUD([archive, target] { return unZip(archive, target); });
}

void FileManagerTableViewController::decompressRAR(const std::string& archivePath) {
    runUnderHUD([archivePath] { return unRAR(archivePath); });
}

files::ExtractionResult FileManagerTableViewController::unZip(const std::string& archivePath,
                                                              const std::string& target) {
    return files::ZipArchive::extract(archivePath, target);
}

files::ExtractionResult FileManagerTableViewController::unRAR(const std::string& archivePath) {
    return files::RarArchive::extract(archivePath, files::rarExtractionTarget(archivePath));
}

// ---- Mail and "Open in" -----------------------------------------------------------------------

void FileManagerTableViewController::emailFile() {
    if (!kit::MailComposeViewController::canSendMail()) return;
    const kit::Value* row = currentRow();
    if (!row) return;
    std::string path = (*row)[files::kFilePath].str();
    std::string name = text::lastPathComponent(path);
    auto contents = kit::FileManager::readFile(path);
    if (!contents) return;
    mailComposer = std::make_shared<kit::MailComposeViewController>();
    mailComposer->setMailComposeDelegate(this);
    mailComposer->setSubject(text::format("%@ %@", name, localized("from Quorivista")));
    mailComposer->addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t>(contents->begin(), contents->end()), "",
                                                    name);
    presentViewController(mailComposer, true);
}

void FileManagerTableViewController::mailComposeControllerDidFinishWithResultError(kit::MailComposeViewController&,
                                                                                   kit::MailComposeResult result,
                                                                                   const kit::Error*) {
    if (result == kit::MailComposeResult::Failed) {
        auto alert = std::make_shared<kit::AlertView>("", localized("Mail senf failed"), nullptr, localized("OK"));
        alert->show();
    }
    dismissViewControllerAnimated(true);
    mailComposer.reset();
}

void FileManagerTableViewController::openFileWithDocInteraction(const std::string& path) {
    setupDocumentControllerWithURL(kit::URL::fileURL(path, false).absoluteString());
    // Whatever is presented modally (by this screen's navigation stack) goes first.
    kit::ViewController* host = navigationController() ? static_cast<kit::ViewController*>(navigationController()) : this;
    if (host->presentedViewController()) dismissViewControllerAnimated(true);
    if (!currentIndexPath) return;
    docInteractionController->presentOptionsMenuFromRectInViewAnimated(
        tableView()->rectForRowAtIndexPath(*currentIndexPath), tableView().get(), true);
}

void FileManagerTableViewController::setupDocumentControllerWithURL(const std::string& fileURL) {
    if (!docInteractionController) {
        docInteractionController = kit::DocumentInteractionController::interactionControllerWithURL(fileURL);
        docInteractionController->setDelegate(this);
    } else {
        docInteractionController->setURL(fileURL);
    }
}

kit::ViewController* FileManagerTableViewController::documentInteractionControllerViewControllerForPreview(
    kit::DocumentInteractionController&) {
    return this;
}
