#pragma once
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/remote/CollectingWalk.h"
#include "app/remote/ServerListSupport.h"
#include "app/settings/FileSortViewController.h"
#include "kit/foundation/Value.h"
#include "kit/net/RemoteFile.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/PopoverController.h"

namespace kit {
class BarButtonItem;
class MoviePlayerController;
class ProgressHUD;
class URL;
class View;
enum class MovieScalingMode;
}  // namespace kit

// What the share browsers (SMB, AFP) have in common: one level listed on a thread of its own
// through a remote-file adapter and published on the main loop (folder rows, then file rows,
// sorted by the browser's sort key), the waiting overlay, the bottom toolbar laid along the
// navigation stack, the sort popover, the row cells, the player screen and the platform movie
// player. Each browser says what its rows are, which actions its alerts offer and which queue
// its downloads go to.
class ShareBrowserViewController : public ToolbarTableViewController,
                                   public SortableFileList,
                                   public kit::AlertViewDelegate,
                                   public kit::PopoverControllerDelegate {
public:
    ~ShareBrowserViewController() override;

    // The rows (file-entry records) and whether the listing is in.
    const std::vector<kit::Value>& dataSourceArray() const { return rows; }
    bool isDone() const { return done; }
    // The listing failed (the level could not be opened): the error was shown.
    bool listingFailed() const { return failed; }

    void sortFileBySortType(std::int32_t sortType) override;

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    // Leaving the choice of files lets go of the chosen rows.
    void setEditing(bool editing, bool animated) override;

    int tableViewNumberOfRowsInSection(kit::TableView&, int) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    // A folder's detail button: its action alert, unless the browser's download queue runs.
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    kit::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void popoverControllerDidDismissPopover(kit::PopoverController&) override;

    // The player a play action opened last, and the play-all playlist written last (tests).
    std::shared_ptr<kit::ViewController> lastPlayer() const { return player.lock(); }
    const std::string& lastPlaylist() const { return playlistPath; }

protected:
    // `sortKeyName`: the setting that holds the chosen order; `cellIdentifier`: the rows' cells.
    ShareBrowserViewController(std::string sortKeyName, std::string cellIdentifier);

    // The chosen order, written as 0 when missing.
    long long sortKey() const;
    // When the browser has no title yet: "Share Folders" when the screen below it is one of
    // `openers`, else `otherwise`.
    void setTitleUnlessSet(std::initializer_list<std::string_view> openers, const std::string& otherwise);

    // Lists `path` through `fs` off the main loop; `addEntries` then fills the folder and file
    // rows on the main loop, and the rows are published sorted. A failure is said in an alert.
    void startListing(std::shared_ptr<kit::net::RemoteFileSystem> fs, std::string path, std::string failure);
    virtual void addEntries(const std::vector<kit::net::RemoteEntry>& entries) = 0;
    void rebuildRows();
    // The browser's download queue is downloading.
    virtual bool queueRuns() const = 0;
    virtual void showFolderAlert(int row) = 0;
    std::optional<kit::Value> recordAt(int row) const;

    void showWaiting(bool shown);
    void warn(const std::string& message);
    // An action alert of row `row` (its tag) with "Cancel" and `buttons` (localized); `kind`
    // says which alert it is when it is answered.
    void showActionAlert(const std::optional<std::string>& title, std::string kind, const std::vector<std::string>& buttons,
                         int row);
    // The toast of an action, 0.5 s after it.
    static void postToast(const std::string& message);

    // Shows the sort picker for the browser's key from `sortButton`, or closes the open one.
    void toggleSortPopover(kit::BarButtonItem* sortButton);
    void dismissPopover();
    // Goes back to the server list of class `listClass` when it is on the stack, else home.
    void popToServerList(std::string_view listClass);

    // A new player screen on `url`: a stream, or a written playlist (with its text to fall back
    // on when `playlistText` is given).
    void openMovieView(const std::string& url, bool playlist, const std::optional<std::string>& playlistText = {});
    // The platform movie player, full screen, until it leaves full screen.
    void playMovieAtURL(const kit::URL& url, kit::MovieScalingMode scaling);
    void endMoviePlayer();

    std::vector<kit::Value> rows, dirDataSourceArray, fileDataSourceArray, defaultList;
    bool done = false, failed = false, playList = false;
    std::shared_ptr<remote::CollectingWalk> walk;
    std::shared_ptr<kit::PopoverController> popoverController;
    std::string alertViewString;
    std::shared_ptr<kit::AlertView> openAlert;
    std::weak_ptr<kit::ViewController> player;
    std::string playlistPath;

private:
    void listed(std::vector<kit::net::RemoteEntry> entries, kit::net::RemoteError error);

    std::string sortKeyName, cellIdentifier;
    std::thread listing;
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<kit::ProgressHUD> waiting;
    std::shared_ptr<kit::MoviePlayerController> moviePlayer;
    std::shared_ptr<kit::View> moviePlayerView;
};
