#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/remote/CollectingWalk.h"
#include "app/settings/FileSortViewController.h"
#include "app/webdav/DAVSession.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/PopoverController.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class BarButtonItem;
class MoviePlayerController;
class ProgressHUD;
class Toolbar;
class View;
}  // namespace kit

// The folder screen of a WebDAV server: one folder listed with PROPFIND through the server's
// session (shared by every screen of the server), sub-folders first and then files, each group
// in the order of "WebDAVSortFileKey"; hidden folders and dot files left out. A file plays in the
// player (through the stream relay when the server needs a login, so no URL the player keeps
// holds it), in the platform player, downloads through the URL download manager, or has its URL
// copied without the login; a folder's whole tree plays or downloads ("Play All", the folder's
// alert), collected off the main loop.
//
// `rootURLString` keeps the server's form, the scheme, the escaped login and "@" before the
// host, in memory only: nothing here stores, logs or shows it.
class WebDAVClientViewController : public kit::TableViewController,
                                   public SortableFileList,
                                   public kit::AlertViewDelegate,
                                   public kit::PopoverControllerDelegate {
public:
    explicit WebDAVClientViewController(int style = 0);
    ~WebDAVClientViewController() override;
    std::string className() const override { return "WebDAVClientViewController"; }

    // The root screen: the root URL text (login included) and the login as typed.
    void setRootURLString(std::string s) { rootURL = std::move(s); }
    const std::string& rootURLString() const { return rootURL; }
    void setUserNameString(std::optional<std::string> s) { userName = std::move(s); }
    void setPassWordString(std::optional<std::string> s) { passWord = std::move(s); }
    // Deeper screens: the parent's session and names, and the escaped path with a trailing "/".
    void setSession(std::shared_ptr<DAVSession> s) { session = std::move(s); }
    const std::shared_ptr<DAVSession>& davSession() const { return session; }
    void setSharedName(std::string s) { sharedName = std::move(s); }
    void setCurrentDir(std::string s) { currentDir = std::move(s); }
    void setListPath(std::string p) { listPathString = currentPathString = std::move(p); }
    const std::string& listPath() const { return listPathString; }

    // The rows: folders, then files.
    const std::vector<kit::net::RemoteEntry>& dataSourceArray() const { return rows; }
    // A listing has come in since the screen last asked for one.
    bool isDone() const { return done; }
    bool isWalking() const { return walk != nullptr; }

    // Lists a folder of the server (the screen's own when it is shown).
    void listPath(const std::string& path);
    void sortFileBySortType(std::int32_t sortType) override;
    void playAll();
    void gotoServerList();
    void downloadingButtonPressed();
    void showPopover();
    void popToRoot();

    // The file URL of a row's entry on this screen, without the login.
    std::string fileURLOf(const kit::net::RemoteEntry& entry) const;
    // The player screen or the playlist a play action opened last (tests).
    std::shared_ptr<kit::ViewController> lastPlayer() const { return player.lock(); }
    const std::string& lastPlaylist() const { return playlistPath; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;
    int tableViewNumberOfRowsInSection(kit::TableView&, int) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;
    void popoverControllerDidDismissPopover(kit::PopoverController&) override;

    // Names the player takes, that the platform player takes, that "Play All" and a folder
    // download collect; hidden folders.
    static bool isPowerPlayerSupport(std::string_view name);
    static bool isQuickTimeSupport(std::string_view name);
    static bool isDownloadMedia(std::string_view name);
    static bool isFileToHide(std::string_view folderName);
    // The image of a row's file.
    static std::string imageNameFor(std::string_view name);
    // The order of sort type 0 to 5 within folders or within files.
    static bool entryLess(const kit::net::RemoteEntry& a, const kit::net::RemoteEntry& b, long long sortType);

private:
    void listed(std::vector<kit::net::RemoteEntry> entries, kit::net::RemoteError error);
    void notifyDone();
    void rebuildRows();
    void buildToolbar();
    void placeToolbar();
    void warn(const std::string& message);
    const kit::net::RemoteEntry* entryAt(int row) const;
    std::string pathOf(const kit::net::RemoteEntry& entry) const;
    void openFolder(const kit::net::RemoteEntry& entry);
    void openMovieView(const std::string& urlOrPlaylist, bool playlist);
    void play(const kit::net::RemoteEntry& entry);
    void playMovieAtURL(const kit::net::RemoteEntry& entry);
    void endMoviePlayer();
    void download(const kit::net::RemoteEntry& entry);
    void copyURL(const kit::net::RemoteEntry& entry);
    void collect(const std::string& folderPath, bool forPlaylist, const std::string& playlistName);
    void showWaiting(bool shown);

    std::string rootURL;
    std::optional<std::string> userName, passWord;
    std::shared_ptr<DAVSession> session;
    std::string listPathString, currentPathString, sharedName, currentDir;

    std::vector<kit::net::RemoteEntry> rows, dirDataSourceArray, fileDataSourceArray, defaultList;
    bool done = false, isPlayAll = false;
    std::shared_ptr<kit::Operation> req;
    std::shared_ptr<remote::CollectingWalk> walk;

    std::shared_ptr<kit::Toolbar> buttonToolBar;
    std::shared_ptr<kit::BarButtonItem> sortButton, playAllButton, serversButton, downloadingButton;
    std::shared_ptr<kit::PopoverController> popoverController;
    std::shared_ptr<kit::ProgressHUD> waiting;

    std::string alertViewString;
    std::shared_ptr<kit::AlertView> openAlert;
    std::weak_ptr<kit::ViewController> player;
    std::shared_ptr<kit::MoviePlayerController> moviePlayer;
    std::shared_ptr<kit::View> moviePlayerView;
    std::string playlistPath;
};
