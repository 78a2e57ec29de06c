#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/remote/DownloadQueue.h"
#include "kit/foundation/Value.h"

namespace kit::net {
class RemoteFileSystem;
}

// One FTP file to download into the "Download" folder. The transfer itself is the shared
// download engine's (a RemoteDownload on a thread of its own, resumed from its ".td" file only by
// the same source, renamed when whole, never finished short); this class makes the queue's item
// from the FTP download entry and says how a transfer stands in the FTP queue's words.
//
// FTP download entry: [download URL ("ftp://host:port/escaped/path", no login), user name,
// password, size, encoding name, passive-mode key]. The last two say how the server is read
// (entries without them are read in UTF-8 and passive mode); the stored copy holds an empty
// password, which waits in the keychain.
class DownloadDelegate {
public:
    // initWithServerPath:withName:withPass:withEncodingString:
    DownloadDelegate(std::string serverPath, std::string userName, std::string passWord,
                     std::optional<std::string> ftpEncodingString);

    void setPassiveModeString(std::string key) { passiveModeString = std::move(key); }
    void setCfSize(std::optional<std::uint64_t> size) { cfSize = size; }

    // The entry, and the queue's item for it; nothing for a URL that names no FTP file.
    kit::Value entry() const;
    std::optional<remote::DownloadItem> item() const { return itemForEntry(entry()); }
    // Queues the file in the FTP queue and starts it ("Start" of the phone's worker).
    bool start();

    static std::optional<remote::DownloadItem> itemForEntry(const kit::Value& entry);
    // The adapter that reads an entry's file with its login, mode and encoding.
    static std::shared_ptr<kit::net::RemoteFileSystem> filesForEntry(const kit::Value& entry);
    // The local name of a download URL: its last component with "+" read as a blank and the
    // escapes decoded with the server's encoding.
    static std::string localName(const std::string& url, const std::string& encodingName);

    // The status text of a pending transfer: "%llu/%llu           %.1f%%" while it runs or when it
    // stopped part-way, the failure otherwise ("Stream open error", "Network read error",
    // "File write error").
    static std::string strStatus(const remote::DownloadQueue::Progress& progress);
    // "1 byte", "%llu bytes", then KB, MB, GB with one decimal unless it is near a whole number.
    static std::string stringForFileSize(std::uint64_t size);
    static std::string stringForNumberAsUnits(double value, const std::string& units);

    enum Field : std::size_t { kURL = 0, kUser, kPassword, kSize, kEncoding, kPassiveMode };

private:
    std::string serverPath, userName, passWord, ftpEncodingString, passiveModeString;
    std::optional<std::uint64_t> cfSize;
};
