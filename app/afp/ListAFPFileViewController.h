#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/remote/ShareBrowserViewController.h"

namespace kit {
class BarButtonItem;
}  // namespace kit
namespace afp {
class AFPRemoteFiles;
}

// The AFP share browser: the volumes of a server, then one screen per level, the folders and
// files of a volume, listed on a thread of its own through the AFP client (with the session of
// this server and user), files beginning with "." left out, sorted by "AFPSortFileKey", with the
// file and folder actions, play-all and the AFP download queue. Rows show names composed (NFC);
// paths are made of the raw names the server sent. The level's URL keeps the form
// "afp://user:password@server/volume/folder" in memory only: nothing here stores, logs or shows
// it with its login. Files are played through the stream relay, whose URLs carry no login.
class ListAFPFileViewController : public ShareBrowserViewController {
public:
    explicit ListAFPFileViewController(int style = 0);

    // User name and password already percent-escaped.
    void setUserNameString(std::string s) { userName = std::move(s); }
    const std::string& userNameString() const { return userName; }
    void setPassWordString(std::string s) { passWord = std::move(s); }
    const std::string& passWordString() const { return passWord; }
    // "host", "host:port", or a saved address "host/volume/folder" with its pieces escaped.
    void setServerString(std::string s) { server = std::move(s); }
    const std::string& serverString() const { return server; }
    // The volume this screen lists (raw); empty or unset: the volume list.
    void setVolumeName(std::string s) { volume = std::move(s); }
    const std::string& volumeName() const { return volume ? *volume : empty; }
    // The folder inside the volume ("/..."); unset at a volume's top.
    void setPathString(std::string s) { path = std::move(s); }
    const std::string& pathString() const { return path ? *path : empty; }
    // "afp://user:password@server", then "/" and the tapped name per level.
    void setCurrentDirString(std::string s) { currentDir = std::move(s); }
    const std::string& currentDirString() const { return currentDir; }

    // The rows are volume rows or file-entry records.
    bool isVolumeList() const { return isVolume; }

    // Lets the shared connection of the collecting walks go (the server list calls it whenever
    // it shows; what still reads keeps its own session).
    void freeAFPServer();
    void waitUntilWeAreDone();
    void setupDone();

    // Toolbar actions.
    void showPopover();
    void gotoServerList();
    void downloadingButtonPressed();
    void addFilesButtonPressed();

    void viewDidLoad() override;
    void setEditing(bool editing, bool animated) override;

    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidDeselectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;

    std::string className() const override { return "ListAFPFileViewController"; }

    // The adapter of this browser's server and login (the shared connection of its walks).
    std::shared_ptr<afp::AFPRemoteFiles> files();
    // The server's host and port from a browser's server text.
    static std::optional<std::pair<std::string, int>> serverAddress(const std::string& serverString);
    // The relay source of a row: "afp://" user ":" password "@" size "@" server "/" volume path.
    std::string relaySource(const kit::Value& record) const;
    // The AFP download entry of a file row.
    kit::Value downloadEntry(const kit::Value& record) const;

    // The walk under way (tests).
    bool isCollecting() const { return walk != nullptr; }

private:
    struct Location {
        std::string volume;  // raw; empty for the volume list
        std::string folder;  // "/..." inside the volume
    };
    Location location() const;
    void addEntries(const std::vector<kit::net::RemoteEntry>& entries) override;
    void buildToolbar();
    void showToolbarItems(bool add);
    bool queueRuns() const override;
    void showFileAlert(int row);
    void showFolderAlert(int row) override;
    void openFolder(const kit::Value& record);
    void play(const kit::Value& record);
    void playMovieAtURL(const kit::Value& record);
    void download(const kit::Value& record);
    void copyURL(const kit::Value& record);
    void collect(const kit::Value& record, bool forPlaylist);

    static inline const std::string empty;
    std::string userName, passWord, server, currentDir;
    std::optional<std::string> volume, path;
    std::shared_ptr<afp::AFPRemoteFiles> adapter;

    bool isVolume = false;
    std::shared_ptr<kit::BarButtonItem> addFilesButton, sortFilesButton, serverListButton, downloadingButton;
};
