#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/remote/CollectingWalk.h"
#include "app/settings/FileSortViewController.h"
#include "kit/foundation/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/PopoverController.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class BarButtonItem;
class MoviePlayerController;
class ProgressHUD;
class Toolbar;
namespace net {
class SMBRemoteFiles;
}
}  // namespace kit

// The SMB share browser: one level of a server (its shares, or a folder of a share), listed on a
// thread of its own through the SMB adapter, hidden entries left out, sorted by
// "SambaSortFileKey", with the file and folder actions, "Play All", and the SMB download queue.
// The level's URL keeps the spec's form "smb://user:password@server/share/folder" in memory only:
// nothing here stores, logs or shows it with its login. Files are played through the stream
// relay, whose URLs carry no login.
class ListSMBFileViewController : public kit::TableViewController,
                                  public SortableFileList,
                                  public kit::AlertViewDelegate,
                                  public kit::PopoverControllerDelegate {
public:
    explicit ListSMBFileViewController(int style = 0);
    ~ListSMBFileViewController() override;

    // User name and password already percent-escaped.
    void setUserNameString(std::string s) { userName = std::move(s); }
    const std::string& userNameString() const { return userName; }
    void setPassWordString(std::string s) { passWord = std::move(s); }
    const std::string& passWordString() const { return passWord; }
    void setWorkgroupString(std::optional<std::string> s) { workgroup = std::move(s); }
    const std::optional<std::string>& workgroupString() const { return workgroup; }
    void setServerString(std::string s) { server = std::move(s); }
    const std::string& serverString() const { return server; }
    // "smb://user:password@server" plus "/name" per level.
    void setCurrentDirString(std::string s) { currentDir = std::move(s); }
    const std::string& currentDirString() const { return currentDir; }

    // The rows (file-entry records) and whether the listing is in.
    const std::vector<kit::Value>& dataSourceArray() const { return rows; }
    bool isDone() const { return done; }
    // The listing failed (the level could not be opened): the error was shown.
    bool listingFailed() const { return failed; }

    void sortFileBySortType(std::int32_t sortType) override;

    // Toolbar actions.
    void sortOrAdd();
    void playAll();
    void gotoShareServers();
    void showDownloads();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;
    void setEditing(bool editing, bool animated) override;

    int tableViewNumberOfRowsInSection(kit::TableView&, int) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidDeselectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    kit::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;
    void popoverControllerDidDismissPopover(kit::PopoverController&) override;

    std::string className() const override { return "ListSMBFileViewController"; }

    // The player a play action opened last (tests).
    std::shared_ptr<kit::ViewController> lastPlayer() const { return player.lock(); }
    // The path of the play-all playlist written last (tests).
    const std::string& lastPlaylist() const { return playlistPath; }

    // The adapter of this browser's server and login.
    std::shared_ptr<kit::net::SMBRemoteFiles> files();
    // The SMB path ("/share/folder/file") of a record's URL.
    static std::string pathOfURL(const std::string& url);

private:
    void startListing();
    void listed(std::vector<kit::net::RemoteEntry> entries, kit::net::RemoteError error);
    void rebuildRows();
    void buildToolbar();
    void placeToolbar();
    void showWaiting(bool shown);
    bool queueRuns() const;
    void warn(const std::string& message);
    void showFileAlert(int row);
    void showFolderAlert(int row);
    void openFolder(const kit::Value& record);
    void play(const kit::Value& record);
    void playThroughPlatformPlayer(const kit::Value& record);
    void openMovieView(const std::string& url, bool playlist);
    void downloadOne(const kit::Value& record);
    void addSelected();
    void askRename(int row, bool folder);
    void askDelete(int row, bool folder);
    void rename(const std::string& newName);
    void deleteEntry();
    void copyURL(const kit::Value& record);
    void collect(const std::string& folderURL, bool forPlaylist, const std::string& playlistName, bool fromToolbar);
    std::optional<kit::Value> recordAt(int row) const;
    void endMoviePlayer();

    std::string userName, passWord, server, currentDir;
    std::optional<std::string> workgroup;
    std::shared_ptr<kit::net::SMBRemoteFiles> adapter;

    std::vector<kit::Value> rows, dirDataSourceArray, fileDataSourceArray, defaultList;
    bool done = false, failed = false, isPlayAll = false, playList = false;
    std::thread listing;
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<remote::CollectingWalk> walk;

    std::shared_ptr<kit::Toolbar> buttonToolBar;
    std::shared_ptr<kit::BarButtonItem> sortFilesButton, playAllButton, shareServersButton, downloadingButton;
    std::shared_ptr<kit::PopoverController> popoverController;
    std::shared_ptr<kit::ProgressHUD> waiting;

    std::string alertViewString, smbfilePathString;
    int tag = -1;
    bool isDir = false;
    std::shared_ptr<kit::AlertView> openAlert;
    std::weak_ptr<kit::ViewController> player;
    std::shared_ptr<kit::MoviePlayerController> moviePlayer;
    std::shared_ptr<kit::View> moviePlayerView;
    std::string playlistPath;
};
