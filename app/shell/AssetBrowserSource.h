#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AssetBrowserItem.h"
#include "kit/foundation/FileMonitor.h"
#include "kit/foundation/Thread.h"
#include "kit/ui/Object.h"

class AssetBrowserSource;

class AssetBrowserSourceDelegate : public virtual kit::Object {
public:
    virtual void assetBrowserSourceItemsDidChange(AssetBrowserSource&) {}
};

// One of the desktop's media libraries that the media picker lists. On this desktop the camera
// roll is the videos in the user's Pictures and Videos folders and the music library is what the
// Music folder holds (the XDG user directories), each folder with its sub-folders; only files
// the platform movie player takes are listed. The list is built on the source's own queue, off
// the main loop, from the folders' entries alone (no file is opened), and built again whenever
// a folder changes; each new list replaces the old one on the main loop and the delegate is told.
class AssetBrowserSource : public virtual kit::Object {
public:
    static constexpr std::uint64_t kCameraRoll = 2;
    static constexpr std::uint64_t kIPodLibrary = 4;

    static std::shared_ptr<AssetBrowserSource> assetBrowserSourceOfType(std::uint64_t type);
    explicit AssetBrowserSource(std::uint64_t type);  // initWithSourceType
    ~AssetBrowserSource() override;

    // "Camera Roll" or "iPod Library" (through the string table); "" for another code.
    std::string nameForSourceType() const;
    // Opens the library and starts the first enumeration; only the first call does anything.
    void buildSourceLibrary();

    const std::vector<std::shared_ptr<AssetBrowserItem>>& items() const { return assetBrowserItems; }
    const std::string& name() const { return sourceName; }
    std::uint64_t type() const { return sourceType; }
    AssetBrowserSourceDelegate* delegate() const { return sourceDelegate.get(); }
    void setDelegate(AssetBrowserSourceDelegate* d) { sourceDelegate = kit::WeakRef<AssetBrowserSourceDelegate>(d); }
    // Replaces the list and tells the delegate (main thread only).
    void updateBrowserItemsAndSignalDelegate(std::vector<std::shared_ptr<AssetBrowserItem>> items);

    // The folders a kind of library lists: camera roll the Pictures and Videos folders, music
    // library the Music folder; a folder inside another one of the list is left out (it is
    // walked with it).
    static std::vector<std::string> libraryFolders(std::uint64_t type);
    // Whether a file name belongs to the kind's list, by its extension.
    static bool isLibraryFile(std::uint64_t type, std::string_view name);

    struct Enumeration {
        std::vector<std::shared_ptr<AssetBrowserItem>> items;
        std::vector<std::string> folders;  // every folder walked, to be watched
    };
    // The walk itself: each folder's files in name order, then its sub-folders, depth first;
    // hidden entries, links back into the walk and trees deeper than a limit are left out.
    // Camera roll titles are the word for "Video" and the item's number.
    static Enumeration enumerate(std::uint64_t type, const std::vector<std::string>& roots,
                                 const std::string& videoWord);

    bool haveBuiltSourceLibrary = false;
    bool receivingIPodLibraryNotifications = false;

private:
    // onlyChanges: the walk's items reach the delegate only when they differ from the list's.
    void enumerateAgain(bool onlyChanges = false);
    bool sameItems(const std::vector<std::shared_ptr<AssetBrowserItem>>& items) const;
    void watch(const std::vector<std::string>& folders);

    std::uint64_t sourceType;
    std::string sourceName;
    std::vector<std::shared_ptr<AssetBrowserItem>> assetBrowserItems;
    kit::WeakRef<AssetBrowserSourceDelegate> sourceDelegate;
    std::vector<std::unique_ptr<kit::FileMonitor>> monitors;
    std::shared_ptr<bool> queuedOnlyChanges;  // the walk waiting tells only of changed items
    std::shared_ptr<std::atomic<bool>> enumerationQueued = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<kit::OperationQueue> enumerationQueue;
};
