#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/remote/ShareBrowserViewController.h"

namespace kit {
class BarButtonItem;
namespace net {
class SMBRemoteFiles;
}
}  // namespace kit

// The SMB share browser: one level of a server (its shares, or a folder of a share), listed on a
// thread of its own through the SMB adapter, hidden entries left out, sorted by
// "SambaSortFileKey", with the file and folder actions, "Play All", and the SMB download queue.
// The level's URL keeps the form "smb://user:password@server/share/folder" in memory only:
// nothing here stores, logs or shows it with its login. Files are played through the stream
// relay, whose URLs carry no login.
class ListSMBFileViewController : public ShareBrowserViewController {
public:
    explicit ListSMBFileViewController(int style = 0);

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

    // Toolbar actions.
    void sortOrAdd();
    void playAll();
    void gotoShareServers();
    void showDownloads();

    void viewDidLoad() override;
    void setEditing(bool editing, bool animated) override;

    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidDeselectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;

    std::string className() const override { return "ListSMBFileViewController"; }

    // The adapter of this browser's server and login.
    std::shared_ptr<kit::net::SMBRemoteFiles> files();
    // The SMB path ("/share/folder/file") of a record's URL.
    static std::string pathOfURL(const std::string& url);

private:
    void addEntries(const std::vector<kit::net::RemoteEntry>& entries) override;
    void buildToolbar();
    bool queueRuns() const override;
    void showFileAlert(int row);
    void showFolderAlert(int row) override;
    void openFolder(const kit::Value& record);
    void play(const kit::Value& record);
    void playThroughPlatformPlayer(const kit::Value& record);
    void downloadOne(const kit::Value& record);
    void addSelected();
    void askRename(int row, bool folder);
    void askDelete(int row, bool folder);
    void rename(const std::string& newName);
    void deleteEntry();
    void copyURL(const kit::Value& record);
    void collect(const std::string& folderURL, bool forPlaylist, const std::string& playlistName, bool fromToolbar);

    std::string userName, passWord, server, currentDir;
    std::optional<std::string> workgroup;
    std::shared_ptr<kit::net::SMBRemoteFiles> adapter;

    bool isPlayAll = false;
    std::shared_ptr<kit::BarButtonItem> sortFilesButton, playAllButton, shareServersButton, downloadingButton;

    std::string smbfilePathString;
    int tag = -1;
    bool isDir = false;
};
