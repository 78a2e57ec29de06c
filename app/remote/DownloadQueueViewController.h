#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/remote/DownloadQueue.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/DocumentInteractionController.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class BarButtonItem;
class Toolbar;
class ProgressView;
}  // namespace kit

namespace remote {

// The download queue screen every network client shows, written once over DownloadQueue: the
// pending list ("Downloading", the first entry with its progress bar) and the finished list
// ("Downloaded"), "Start"/"Pause", "Clear" and "Goto Download Folder", the action sheets of both
// lists, swipe-to-delete, the 0.3 s progress timer, "Play File", "Open in" and the "Download"
// folder's password. A protocol's screen (the SMB, AFP, NFS queues; FTP, SFTP, the URL download
// manager and the cloud queues) is a subclass that gives the queue's configuration and, where it
// differs, its progress text and its player hand-over; it keeps the class name and singleton its
// protocol's callers use.
class DownloadQueueViewController : public kit::TableViewController,
                                    public kit::ActionSheetDelegate,
                                    public kit::AlertViewDelegate,
                                    public kit::DocumentInteractionControllerDelegate {
public:
    explicit DownloadQueueViewController(DownloadQueue::Config config);
    ~DownloadQueueViewController() override;

    DownloadQueue& queue() { return *downloads; }
    const DownloadQueue& queue() const { return *downloads; }

    // What the browsers call.
    // Reads the stored lists unless they are in memory (nothing is restored at launch).
    void restoreLists() { downloads->restore(); }
    // Appends an entry (the queue does not start by itself).
    void addDownloadItem(DownloadItem item);
    // Whether an item of the same source is pending already (the browsers refuse it).
    bool isPending(const DownloadItem& item) const;
    // Starts the first pending entries when idle.
    void startDownload();
    // A transfer runs or is about to (started and not paused, with something pending).
    bool isDownloading() const;

    // The button: "Pause" while downloading, "Start" otherwise.
    void startDownloadButtonPressed();
    void clearDownloadList();  // the toolbar's "Clear": the finished list, at once
    void gotoDownloadFolder();

    // The progress text of a row (the first pending one while it runs): "%.1f%%" of the bytes
    // done, the SMB screen's sizes and speed instead. `speed` is in bytes per second.
    virtual std::string progressText(const DownloadQueue::Progress& progress, double speed) const;
    // "Play File": the file in the "Download" folder handed to the engine player.
    virtual void playFile(const std::string& path);
    // Whether "Play File" marks the file as a browser file (the AFP screen does not).
    virtual bool playsAsBrowserFile() const { return true; }
    // The detail text of a pending row: "Failed" for an item that failed every try, the progress
    // text for the first one while it runs, " " otherwise.
    virtual std::string pendingDetail(std::size_t row, const DownloadQueue::Progress& progress, double speed) const;
    // The name a finished row shows (the finished list's value as text) and its detail ("").
    virtual std::string finishedName(std::size_t row) const;
    virtual std::string finishedDetail(std::size_t row) const;

    // Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;

    int numberOfSectionsInTableView(kit::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet&, int index) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;
    kit::ViewController* documentInteractionControllerViewControllerForPreview(kit::DocumentInteractionController&) override {
        return this;
    }

    // Tests.
    const std::string& startButtonTitle() const { return buttonTitle; }
    std::shared_ptr<kit::Toolbar> toolbar() const { return buttonToolBar; }

protected:
    // The configuration the share queues have in common: the two settings keys, one transfer at a
    // time, three tries, and the finished list naming each file as it was saved ("1_movie.mkv"
    // when "movie.mkv" was taken). The protocol adds its adapter and its stored form.
    static DownloadQueue::Config shareQueueConfig(std::string pendingKey, std::string finishedKey);
    // After every change of the lists or their states (a subclass forgets the credentials of
    // entries that left the queue).
    virtual void pendingChanged() {}
    // The colour theme's cell half, with the cell background (the NFS screen keeps only the text
    // colours).
    virtual bool colorsCellBackgrounds() const { return true; }
    // A file saved, and whether an item that failed every try is told in an alert.
    virtual void downloadFinished(const DownloadItem&, const std::string& /*savedName*/) {}
    virtual bool alertsWhenFailed() const { return true; }
    // Whether the first pending row carries a progress bar.
    virtual bool firstRowHasProgressBar() const { return true; }
    // Whether every pending row is refreshed at each tick (transfers that run side by side, each
    // row with a status of its own), rather than the first row's progress alone.
    virtual bool refreshesEveryRow() const { return false; }
    // The finished row's file in the download folder, when it is there.
    std::optional<std::string> finishedPath(std::size_t row) const;
    // Asks "Are you sure to delete all the downloadings?" ("OK" empties the pending list).
    void confirmClearDownloadingList();

private:
    void changed();
    void finished(const DownloadItem& item, const std::string& savedName);
    void failed(const DownloadItem& item, const kit::net::RemoteError& error);
    void tick();
    void updateButton();
    void placeToolbar();
    void deletePending(std::size_t row, bool fade);
    void openIn(std::size_t row);
    void openDownloadFolder();

    std::unique_ptr<DownloadQueue> downloads;
    std::shared_ptr<kit::Toolbar> buttonToolBar;
    std::shared_ptr<kit::BarButtonItem> startButton;
    std::string buttonTitle = "Start";
    std::shared_ptr<kit::Timer> progressTimer;
    std::shared_ptr<kit::ProgressView> progressBar;
    std::shared_ptr<kit::TableViewCell> firstRow;
    std::string actionSheetTag, alertViewString;
    std::optional<std::string> savedPassword;
    std::shared_ptr<kit::AlertView> openAlert;
    std::shared_ptr<kit::ActionSheet> openSheet;
    std::shared_ptr<kit::DocumentInteractionController> docInteractionController;
    // The speed: bytes done at the last three ticks' start.
    std::uint64_t lastDone = 0;
    int ticks = 0;
    double speed = 0;
};

// "%.1f/%.1f MB  %.1f%%  %.1fKB/s" and its KB and MB/s forms: done and total size, percentage and
// speed (bytes per second); "0.0/0.0 MB  0.0%  0.0KB/s" while the size is not known.
std::string downloadDetailInfo(std::uint64_t done, std::uint64_t total, double bytesPerSecond);

}  // namespace remote
