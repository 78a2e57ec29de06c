#include "app/remote/DownloadQueueViewController.h"

#include "app/player/QuorivistaMovieViewController.h"
#include "app/settings/ColorScheme.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/LocalLibrary.h"
#include "app/shell/PasswordStore.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

namespace remote {

namespace {
constexpr double kTick = 0.3;
constexpr int kSpeedTicks = 3;  // the speed is taken over 0.9 s
}  // namespace

std::string downloadDetailInfo(std::uint64_t done, std::uint64_t total, double bytesPerSecond) {
    if (total == 0) return "0.0/0.0 MB  0.0%  0.0KB/s";
    float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
    bool kb = total < 1048576;
    double unit = kb ? 1024.0 : 1048576.0;
    double kbPerSecond = bytesPerSecond / 1024.0;
    bool mbs = kbPerSecond / 1024.0 >= 1.0;
    return kit::text::format(kb ? (mbs ? "%.1f/%.1f KB  %.1f%%  %.1fMB/s" : "%.1f/%.1f KB  %.1f%%  %.1fKB/s")
                                : (mbs ? "%.1f/%.1f MB  %.1f%%  %.1fMB/s" : "%.1f/%.1f MB  %.1f%%  %.1fKB/s"),
                             static_cast<double>(done) / unit, static_cast<double>(total) / unit,
                             static_cast<double>(percent), mbs ? kbPerSecond / 1024.0 : kbPerSecond);
}

DownloadQueue::Config DownloadQueueViewController::shareQueueConfig(std::string pendingKey, std::string finishedKey) {
    DownloadQueue::Config c;
    c.pendingKey = std::move(pendingKey);
    c.finishedKey = std::move(finishedKey);
    c.maxRunning = 1;
    c.attempts = 3;
    c.finishedEntry = [](const DownloadItem&, const std::string& saved) { return kit::Value(saved); };
    return c;
}

DownloadQueueViewController::DownloadQueueViewController(DownloadQueue::Config config)
    : kit::TableViewController(kit::TableViewStyle::Plain), downloads(std::make_unique<DownloadQueue>(std::move(config))) {
    downloads->onChange = [this] { changed(); };
    downloads->onFinish = [this](const DownloadItem& item, const std::string& saved) { finished(item, saved); };
    downloads->onFail = [this](const DownloadItem& item, const kit::net::RemoteError& e) { failed(item, e); };
}

DownloadQueueViewController::~DownloadQueueViewController() {
    if (progressTimer) progressTimer->invalidate();
    downloads->onChange = nullptr;
    downloads->onFinish = nullptr;
    downloads->onFail = nullptr;
}

void DownloadQueueViewController::viewDidLoad() {
    kit::TableViewController::viewDidLoad();
    setTitle(kit::localized("Downloads"));
    startButton = kit::BarButtonItem::withTitle(kit::localized("Start"), kit::BarButtonItemStyle::Bordered, this,
                                                &DownloadQueueViewController::startDownloadButtonPressed);
    navigationItem()->setRightBarButtonItem(startButton);
    buttonToolBar = std::make_shared<kit::Toolbar>();
    buttonToolBar->setBarStyle(kit::BarStyle::Black);
    buttonToolBar->setItems({
        kit::BarButtonItem::withTitle(kit::localized("Clear"), kit::BarButtonItemStyle::Bordered, this,
                                      &DownloadQueueViewController::clearDownloadList),
        kit::BarButtonItem::flexibleSpace(),
        kit::BarButtonItem::withTitle(kit::localized("Goto Download Folder"), kit::BarButtonItemStyle::Bordered, this,
                                      &DownloadQueueViewController::gotoDownloadFolder),
    });
}

void DownloadQueueViewController::viewWillAppear(bool animated) {
    kit::TableViewController::viewWillAppear(animated);
    settings::applyColorSchemeToScreen(*view(), tableView().get());
    if (!downloads->isDownloading()) downloads->restore();
    if (auto* nav = navigationController()) nav->view()->addSubview(buttonToolBar);
    placeToolbar();
    tableView()->reloadData();
    // Opening the screen resumes a paused or restored queue.
    if (!downloads->isDownloading() && downloads->pendingCount() > 0) downloads->start();
    updateButton();
}

void DownloadQueueViewController::viewWillDisappear(bool animated) {
    kit::TableViewController::viewWillDisappear(animated);
    if (buttonToolBar) buttonToolBar->removeFromSuperview();
}

void DownloadQueueViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double d) {
    kit::TableViewController::willRotateToInterfaceOrientationDuration(o, d);
    if (buttonToolBar) buttonToolBar->setHidden(true);
}

void DownloadQueueViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::TableViewController::didRotateFromInterfaceOrientation(from);
    placeToolbar();
    if (buttonToolBar) buttonToolBar->setHidden(false);
}

void DownloadQueueViewController::placeToolbar() {
    auto* nav = navigationController();
    if (!buttonToolBar || !isViewLoaded()) return;
    library::placeToolbar(*buttonToolBar, nav ? *nav->view() : *view(), *tableView(), interfaceOrientation());
}

// ---------------------------------------------------------------------------------------------

void DownloadQueueViewController::addDownloadItem(DownloadItem item) {
    downloads->restore();
    downloads->add(std::move(item));
}

bool DownloadQueueViewController::isPending(const DownloadItem& item) const {
    for (std::size_t i = 0; i < downloads->pendingCount(); ++i) {
        const auto& p = downloads->pendingItem(i);
        if (p.path == item.path && p.entry == item.entry) return true;
    }
    return false;
}

void DownloadQueueViewController::startDownload() {
    if (downloads->isDownloading() || downloads->pendingCount() == 0) return;
    downloads->start();
}

bool DownloadQueueViewController::isDownloading() const {
    return downloads->isActive() && downloads->hasWork();
}

void DownloadQueueViewController::startDownloadButtonPressed() {
    if (isDownloading()) downloads->pause();
    else if (downloads->pendingCount() > 0) downloads->start();
    updateButton();
}

void DownloadQueueViewController::updateButton() {
    bool running = isDownloading();
    buttonTitle = running ? "Pause" : "Start";
    if (startButton) startButton->setTitle(kit::localized(buttonTitle));
    // The screen stays on while something downloads.
    kit::Application::sharedApplication().setIdleTimerDisabled(running);
    if (running && !progressTimer) {
        lastDone = 0;
        ticks = 0;
        speed = 0;
        // Invalidated by the destructor at the latest.
        progressTimer = kit::Timer::scheduled(kTick, true, [this](kit::Timer&) { tick(); });
    } else if (!running && progressTimer) {
        progressTimer->invalidate();
        progressTimer.reset();
    }
}

void DownloadQueueViewController::changed() {
    pendingChanged();
    updateButton();
    if (isViewLoaded()) tableView()->reloadData();
}

void DownloadQueueViewController::finished(const DownloadItem& item, const std::string& savedName) {
    lastDone = 0;
    ticks = 0;
    speed = 0;
    downloadFinished(item, savedName);
}

void DownloadQueueViewController::failed(const DownloadItem&, const kit::net::RemoteError&) {
    // Every try failed: the item stays, marked failed, and the queue goes on with the next one.
    if (openAlert || !alertsWhenFailed()) return;
    alertViewString = "downloaderror";
    openAlert = std::make_shared<kit::AlertView>(kit::localized("Warning"),
                                                 kit::localized("Downloading error, unknown network error."), this,
                                                 kit::localized("OK"));
    openAlert->show();
}

void DownloadQueueViewController::tick() {
    if (downloads->pendingCount() == 0) return;
    auto p = downloads->progress(0);
    if (++ticks >= kSpeedTicks) {
        speed = p.done >= lastDone ? static_cast<double>(p.done - lastDone) / (kTick * kSpeedTicks) : 0;
        lastDone = p.done;
        ticks = 0;
    }
    if (!isViewLoaded()) return;
    if (refreshesEveryRow()) {
        tableView()->reloadData();
        return;
    }
    if (!firstRow) return;
    firstRow->detailTextLabel()->setText(pendingDetail(0, p, speed));
    if (progressBar && p.total && *p.total > 0)
        progressBar->setProgress(static_cast<float>(p.done) / static_cast<float>(*p.total));
}

std::string DownloadQueueViewController::progressText(const DownloadQueue::Progress& p, double) const {
    if (!p.total || *p.total == 0) return "0.0%";
    return kit::text::format("%.1f%%", static_cast<double>(p.done) / static_cast<double>(*p.total) * 100.0);
}

// ---------------------------------------------------------------------------------------------
// Table.

int DownloadQueueViewController::tableViewNumberOfRowsInSection(kit::TableView&, int section) {
    return static_cast<int>(section == 0 ? downloads->pendingCount() : downloads->finished().size());
}

std::optional<std::string> DownloadQueueViewController::tableViewTitleForHeaderInSection(kit::TableView&, int section) {
    return kit::localized(section == 0 ? "Downloading" : "Downloaded");
}

std::string DownloadQueueViewController::finishedName(std::size_t row) const {
    const auto& v = downloads->finished().at(row);
    return v.toText().value_or("");
}

std::string DownloadQueueViewController::finishedDetail(std::size_t) const { return ""; }

std::string DownloadQueueViewController::pendingDetail(std::size_t row, const DownloadQueue::Progress& p,
                                                       double bytesPerSecond) const {
    if (p.state == DownloadQueue::State::Failed) return kit::localized("Failed");
    if (row == 0 && p.state == DownloadQueue::State::Running) return progressText(p, bytesPerSecond);
    return " ";
}

std::optional<std::string> DownloadQueueViewController::finishedPath(std::size_t row) const {
    if (row >= downloads->finished().size()) return std::nullopt;
    auto name = finishedName(row);
    if (name.empty()) return std::nullopt;
    auto path = downloads->folder() + "/" + name;
    if (!kit::FileManager::fileExists(path)) return std::nullopt;
    return path;
}

std::shared_ptr<kit::TableViewCell> DownloadQueueViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                                kit::IndexPath ip) {
    std::shared_ptr<kit::TableViewCell> cell;
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row == 0) {
        // Built fresh each time (the progress timer writes into it), with its progress bar.
        cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle);
        progressBar.reset();
        if (firstRowHasProgressBar()) {
            // Narrower on a phone, so the sizes and the speed beside it keep their room.
            double width = table.bounds().width() < 500 ? 80 : 120;
            progressBar = std::make_shared<kit::ProgressView>(kit::Rect{0, 0, width, 10});
            cell->setAccessoryView(progressBar);
        }
        firstRow = cell;
    } else {
        cell = table.dequeueReusableCellWithIdentifier("DownloadFileCell");
        if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, "DownloadFileCell");
        cell->setAccessoryView(nullptr);
    }
    cell->detailTextLabel()->setText(" ");
    if (ip.section == 0 && row < downloads->pendingCount()) {
        const auto& item = downloads->pendingItem(row);
        cell->textLabel()->setText(item.name);
        auto p = downloads->progress(row);
        cell->detailTextLabel()->setText(pendingDetail(row, p, speed));
        if (row == 0 && p.state == DownloadQueue::State::Running && progressBar && p.total && *p.total > 0)
            progressBar->setProgress(static_cast<float>(p.done) / static_cast<float>(*p.total));
    } else if (ip.section == 1 && row < downloads->finished().size()) {
        cell->textLabel()->setText(finishedName(row));
        cell->detailTextLabel()->setText(finishedDetail(row));
    }
    if (colorsCellBackgrounds()) {
        settings::applyColorSchemeToCell(*cell);
    } else if (auto scheme = settings::currentColorScheme()) {
        if (auto color = settings::colorSchemeTextColor(*scheme)) {
            cell->textLabel()->setTextColor(*color);
            cell->detailTextLabel()->setTextColor(*color);
        }
    }
    return cell;
}

void DownloadQueueViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    auto rect = table.rectForRowAtIndexPath(ip);
    if (ip.section == 0) {
        actionSheetTag = "downloadingAction";
        openSheet = std::make_shared<kit::ActionSheet>(std::nullopt, this, kit::localized("Cancel"), kit::localized("Delete"),
                                                       std::vector<std::string>{kit::localized("Clear downloading list")});
    } else {
        actionSheetTag = "downloadedAction";
        openSheet = std::make_shared<kit::ActionSheet>(
            std::nullopt, this, kit::localized("Cancel"), kit::localized("Delete"),
            std::vector<std::string>{kit::localized("Play File"), kit::localized("Open in")});
    }
    openSheet->setTag(ip.row);
    openSheet->showFromRectInViewAnimated(rect, &table, true);
    table.deselectRowAtIndexPath(ip, true);
}

void DownloadQueueViewController::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                              kit::TableViewCellEditingStyle style,
                                                                              kit::IndexPath ip) {
    if (style != kit::TableViewCellEditingStyle::Delete) return;
    auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0) {
        deletePending(row, true);
    } else if (row < downloads->finished().size()) {
        downloads->removeFinished(row);
        table.reloadData();
    }
}

void DownloadQueueViewController::deletePending(std::size_t row, bool) {
    // Its partial file stays in the "Download" folder.
    downloads->removePending(row);
    if (downloads->pendingCount() == 0) downloads->pause();
    updateButton();
    if (isViewLoaded()) tableView()->reloadData();
}

void DownloadQueueViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int index) {
    auto row = static_cast<std::size_t>(sheet.tag());
    // Destructive button 0, the others from 1, the cancel button last.
    if (index == sheet.cancelButtonIndex()) return;
    if (actionSheetTag == "downloadingAction") {
        if (index == 0) {
            if (row < downloads->pendingCount()) deletePending(row, false);
        } else if (index == 1) {
            confirmClearDownloadingList();
        }
    } else if (actionSheetTag == "downloadedAction") {
        if (index == 0) {
            if (row < downloads->finished().size()) downloads->removeFinished(row);
        } else if (index == 1 || index == 2) {
            auto path = finishedPath(row);
            if (!path) {
                kit::Toast::showText(kit::localized("File doesn't exist"));
                return;
            }
            if (index == 1) playFile(*path);
            else openIn(row);
        }
    }
}

void DownloadQueueViewController::confirmClearDownloadingList() {
    alertViewString = "clearall";
    openAlert = std::make_shared<kit::AlertView>(kit::localized("Warning"),
                                                 kit::localized("Are you sure to delete all the downloadings?"), this,
                                                 kit::localized("Cancel"), std::vector<std::string>{kit::localized("OK")});
    openAlert->show();
}

void DownloadQueueViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int index) {
    auto tag = alertViewString;
    alertViewString.clear();
    openAlert.reset();
    if (tag == "clearall" && index == 1) {
        downloads->clearPending();
        downloads->pause();
        updateButton();
        tableView()->reloadData();
    } else if (tag == "checkPassword" && index == 1) {
        auto field = alert.textFieldAtIndex(0);
        std::string typed = field ? field->text() : std::string();
        if (savedPassword && PasswordStore::storedForm(typed) == *savedPassword) {
            openDownloadFolder();
        } else {
            openAlert = std::make_shared<kit::AlertView>(kit::localized("Failed"), kit::localized("Wrong password\n"),
                                                         nullptr, kit::localized("OK"));
            openAlert->show();
        }
        savedPassword.reset();
    }
}

void DownloadQueueViewController::clearDownloadList() { downloads->clearFinished(); }

void DownloadQueueViewController::gotoDownloadFolder() {
    auto key = DocumentDirectory::passwordPathOfRealPath(DocumentDirectory::currentDocumentDirectory() + "/Download/");
    auto stored = key ? PasswordStore::lookup(*key) : std::nullopt;
    if (!stored) {
        openDownloadFolder();
        return;
    }
    savedPassword = stored;
    alertViewString = "checkPassword";
    openAlert = std::make_shared<kit::AlertView>(kit::localized("Enter password"), std::nullopt, this,
                                                 kit::localized("Cancel"), std::vector<std::string>{kit::localized("OK")});
    openAlert->setAlertViewStyle(kit::AlertViewStyle::SecureTextInput);
    openAlert->show();
}

void DownloadQueueViewController::openDownloadFolder() {
    kit::NotificationCenter::defaultCenter().postNotificationName("gotoDownloadFolder");
    // Asked from a browser while this screen is not shown: the app's own stack goes back.
    kit::NavigationController* nav = navigationController();
    if (!nav)
        if (auto* window = kit::Application::sharedApplication().keyWindow())
            nav = dynamic_cast<kit::NavigationController*>(window->rootViewController().get());
    if (nav) nav->popToRootViewControllerAnimated(true);
}

void DownloadQueueViewController::playFile(const std::string& path) {
    auto* nav = navigationController();
    if (!nav) return;
    auto player = std::make_shared<QuorivistaMovieViewController>();
    player->setUrl(kit::URL::fileURL(path));
    player->setFilePath(path);
    player->setIsBrowserFile(playsAsBrowserFile());
    nav->pushViewController(player, true);
}

void DownloadQueueViewController::openIn(std::size_t row) {
    auto path = finishedPath(row);
    if (!path) return;
    auto url = kit::URL::fileURL(*path).absoluteString();
    if (presentedViewController()) dismissViewControllerAnimated(false);
    docInteractionController = kit::DocumentInteractionController::interactionControllerWithURL(url);
    docInteractionController->setDelegate(this);
    auto rect = tableView()->rectForRowAtIndexPath({1, static_cast<int>(row)});
    docInteractionController->presentOptionsMenuFromRectInViewAnimated(rect, tableView().get(), true);
}

}  // namespace remote
