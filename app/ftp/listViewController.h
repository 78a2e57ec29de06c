#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/remote/CollectingWalk.h"
#include "kit/net/RemoteFile.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TableViewController.h"

namespace kit {
class BarButtonItem;
class ProgressHUD;
class Toolbar;
namespace net {
class FTPRemoteFiles;
}
}  // namespace kit
class FTPDownloadViewController;

// The FTP folder screen: one folder of a server ("host:port/folder/", escaped, without the
// scheme), listed off the main loop through the FTP adapter (LIST in the Unix and DOS layouts),
// its links resolved (a file or a folder, by listing the folder that holds the target), folders
// then files by name. A file plays, downloads into the FTP queue or gives its URL; a folder opens
// in a new screen of this class, or is walked for "Play all URLs in this directory" and
// "Download". Names keep the bytes the server sent; they are shown decoded with the server's
// encoding and escaped byte for byte in locations. The login stays in memory: a file that needs
// it plays through the stream relay, whose URLs carry none, and every URL shown, copied, stored
// or written to a playlist is without it.
class listViewController : public kit::TableViewController, public kit::AlertViewDelegate {
public:
    // initWithNibName:bundle: ("listViewController", no bundle).
    explicit listViewController(std::string nibName = "listViewController");
    ~listViewController() override;

    // The hand-over, set by the opener before the push.
    void setUrlString(std::string s) { url = std::move(s); }
    const std::string& urlString() const { return url; }
    void setRealPathString(std::string s) { realPath = std::move(s); }
    const std::string& realPathString() const { return realPath; }
    // A saved server's address (its passive-mode choice is kept under it), or "YES".
    void setPassiveModeString(std::string s) { passiveMode = std::move(s); }
    const std::string& passiveModeString() const { return passiveMode; }
    void setUserName(std::string s) { user = std::move(s); }
    const std::string& userName() const { return user; }
    void setPassWord(std::string s) { pass = std::move(s); }
    const std::string& passWord() const { return pass; }
    void setFtpEncodingString(std::optional<std::string> s) { encoding = std::move(s); }
    const std::optional<std::string>& ftpEncodingString() const { return encoding; }
    void setPushToView(bool b) { pushToView = b; }
    bool isPushToView() const { return pushToView; }
    void setListCompleted(bool b) { listCompleted = b; }
    bool isListCompleted() const { return listCompleted; }

    // Lists a location (without the scheme); the rows appear when it and its links are in.
    void startReceive(const std::string& location);
    // Ends a listing under way; nothing for success, else the status shown.
    void stopReceiveWithStatus(const std::optional<std::string>& status);
    // Toolbar: back to the FTP server list (or the root), and the FTP download queue.
    void gotoServerList();
    void linkToDownloadList();
    // The player hand-over: a URL, or the path of a play-all playlist.
    void openMovieView(const std::string& urlOrPath, bool isPlaylist = false);

    // The two walks below a folder location (Play all, Download all).
    void getAllMediaFilesForPlay(const std::string& location);
    void getAllMediaFilesForDownload(const std::string& location);

    // Names: hidden folders ("$...", "...$", "System Volume Information...", ".") and the
    // playable and downloadable patterns.
    static bool isFileToHide(const std::string& name);
    static bool isPowerPlayerSupport(const std::string& name);
    static bool isDownloadSupport(const std::string& name);
    // "drwxr-xr-x " and "???????????" without a mode; the sizes and dates of the rows.
    static std::string permissionText(const kit::net::RemoteEntry& entry);
    // A name's bytes escaped for a location, byte for byte (the server's encoding).
    static std::string encodeToPercentEscapeString(const std::string& rawName);

    // Screen.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(kit::TableView&, kit::IndexPath) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;

    std::string className() const override { return "listViewController"; }

    // Tests.
    const std::string& statusText() const { return status; }
    const std::vector<kit::net::RemoteEntry>& folders() const { return dirArray; }
    const std::vector<kit::net::RemoteEntry>& files() const { return fileArray; }
    bool isListing() const { return listingRunning; }
    bool isWalking() const { return playList; }
    std::shared_ptr<kit::ViewController> lastPlayer() const { return player.lock(); }
    const std::string& lastPlaylist() const { return playlistPath; }
    // What "Play" hands the player for a row's file (the relay's URL when there is a login).
    std::optional<std::string> playURLForRow(int row);
    // What "Copy URL" gives for a row's file.
    std::string copyURLForRow(int row) const;

private:
    struct LinkPlace {
        bool isFile = false;
        std::optional<std::uint64_t> size;
    };
    void listed(std::uint64_t generation, std::vector<kit::net::RemoteEntry> entries, kit::net::RemoteError error,
                std::vector<LinkPlace> links);
    void addListEntries(std::vector<kit::net::RemoteEntry> entries);
    void placeLinks(const std::vector<LinkPlace>& places);
    void sortRows();
    void buildToolbar();
    void placeToolbar();
    void setNetworking(int delta);
    std::shared_ptr<kit::net::FTPRemoteFiles> adapter();
    std::optional<kit::net::RemoteEntry> entryAt(int row) const;
    bool isFolderRow(int row) const;
    // The location (escaped, without the scheme) a link's target stands for: relative targets from
    // this folder, absolute ones from the server's root.
    std::string linkLocation(const std::string& target) const;
    std::string locationOfFile(const kit::net::RemoteEntry& entry, bool followLink) const;
    std::string folderLocation(const kit::net::RemoteEntry& entry) const;
    std::optional<std::string> playURL(const std::string& location, std::optional<std::uint64_t> size);
    void play(const std::string& location, std::optional<std::uint64_t> size);
    void download(const std::string& location, std::optional<std::uint64_t> size);
    void copyURL(const std::string& location, bool isLink);
    void warn(const std::string& message, const std::string& button = "OK");
    bool refuseWhileDownloading(const std::string& message);
    void walked(bool forPlay, remote::WalkResult result);
    void showOverlay(bool shown);

    std::string url, realPath, passiveMode, user, pass;
    std::optional<std::string> encoding;
    bool pushToView = false, listCompleted = false;

    std::string status;
    std::vector<kit::net::RemoteEntry> listEntries, dirArray, fileArray, linkArray;
    std::shared_ptr<kit::net::FTPRemoteFiles> files_;
    std::thread listing;
    std::uint64_t listingGeneration = 0;
    bool listingRunning = false;
    int networkingCount = 0;

    std::string fileName;
    std::optional<std::uint64_t> sizeNumber;
    std::string alertViewString;
    int alertRow = -1;
    std::shared_ptr<kit::AlertView> openAlert;

    std::shared_ptr<FTPDownloadViewController> nextController;
    std::shared_ptr<kit::Toolbar> buttonToolBar;
    std::shared_ptr<kit::BarButtonItem> serversButton, downloadingButton;

    // Walks.
    bool playList = false;
    std::shared_ptr<remote::CollectingWalk> walk;
    std::shared_ptr<kit::ProgressHUD> overlay;
    std::string playlistPath;
    std::weak_ptr<kit::ViewController> player;
};
