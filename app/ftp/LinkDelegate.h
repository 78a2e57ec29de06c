#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/net/RemoteFile.h"

namespace kit::net {
class FTPRemoteFiles;
}

// Whether a symbolic link of an FTP listing is a file or a folder, and its size: the folder that
// holds the target is listed and the target's name looked up there. The lookup runs off the main
// loop and ends within the adapter's time-outs (connect 15 s, 30 s without a byte), so a server
// that never answers cannot hold a screen.
class LinkDelegate {
public:
    enum class Outcome {
        NoListing,    // the folder gave no location: a file, with the link's own entry
        FoundFile,    // a file, with the found entry's size
        FoundFolder,  // a folder
        NotFound,     // not listed there, or the listing failed: a folder
    };
    struct Answer {
        Outcome outcome = Outcome::NotFound;
        std::optional<kit::net::RemoteEntry> infoData;  // the entry found
        bool symbolicIsFile() const { return outcome == Outcome::NoListing || outcome == Outcome::FoundFile; }
    };
    // Listings already made in one pass over a folder's links, by folder path (nothing: it failed),
    // so that links into the same folder list it once.
    using Listings = std::map<std::string, std::optional<std::vector<kit::net::RemoteEntry>>>;

    // The lookup itself, blocking (for worker threads): `folderPath` is the server's path of the
    // folder that holds the target, `rawName` the target's last component as the listing gave it.
    static Answer lookUp(kit::net::RemoteFileSystem& files, const std::string& folderPath, const std::string& rawName,
                         Listings* listings = nullptr);

    // initWithServerPath:withName:withPass: (the folder's location "host:port/folder/", escaped).
    LinkDelegate(std::string serverPath, std::string userName, std::string passWord);
    ~LinkDelegate();  // cancels a lookup under way and waits for its thread
    LinkDelegate(const LinkDelegate&) = delete;
    LinkDelegate& operator=(const LinkDelegate&) = delete;

    void setPassiveModeString(std::string key) { passiveModeString = std::move(key); }
    void setFileName(std::string rawName) { fileName = std::move(rawName); }
    void setFtpEncodingString(std::string name) { ftpEncodingString = std::move(name); }

    // Looks the name up on a thread of its own; `done` runs on the main loop when the answer is
    // final. A location that gives no URL answers at once, without a thread.
    void start(std::function<void()> done);
    bool symbolicCheck() const { return checking.load(); }
    bool symbolicIsFile() const { return answer.symbolicIsFile(); }
    const std::optional<kit::net::RemoteEntry>& infoData() const { return answer.infoData; }
    Outcome outcome() const { return answer.outcome; }

private:
    std::string serverPath, userName, passWord, passiveModeString, fileName, ftpEncodingString = "UTF-8";
    std::shared_ptr<kit::net::FTPRemoteFiles> files;
    std::atomic<bool> checking{false};
    Answer answer;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::thread worker;
};
