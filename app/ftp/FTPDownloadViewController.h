#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/remote/DownloadQueueViewController.h"
#include "kit/foundation/Value.h"

namespace kit::net {
class RemoteFileSystem;
}

// The FTP download queue screen: the shared queue screen over "ftpdownloading" and
// "ftpdownloaded". Every FTP folder screen pushes this one screen, so all show the same lists.
// Each pending row shows its file's name and status; each finished row the name the file was
// saved under and its size text ([name, size text] in "ftpdownloaded"). Transfers run side by
// side, a few at once. The queue is read back once, when the app starts, and what was pending
// runs again; passwords stay in the keychain, never in the settings store.
class FTPDownloadViewController : public remote::DownloadQueueViewController {
public:
    static std::shared_ptr<FTPDownloadViewController> shared();
    static bool sharedInstanceExist();
    // Drops the one screen and its queue (transfers stop, partial files stay): the state of a
    // process that ended, for tests of a relaunch.
    static void forgetShared();

    FTPDownloadViewController();

    // At launch: the stored queue read back and run.
    void restoreAndRun();
    // The FTP worker list is not empty (browsers refuse to change folder while it is not).
    bool hasWorkers() const { return queue().pendingCount() > 0; }

    static constexpr const char* kPendingKey = "ftpdownloading";
    static constexpr const char* kFinishedKey = "ftpdownloaded";
    // Transfers at once.
    static constexpr std::size_t kRunningAtOnce = 4;

    std::string className() const override { return "FTPDownloadViewController"; }

protected:
    void pendingChanged() override;
    bool refreshesEveryRow() const override { return true; }
    bool firstRowHasProgressBar() const override { return false; }

public:
    // Every pending row: its status; every finished row ([name, size text]): the name and size.
    std::string pendingDetail(std::size_t row, const remote::DownloadQueue::Progress& p, double speed) const override;
    std::string finishedName(std::size_t row) const override;
    std::string finishedDetail(std::size_t row) const override;

private:
    std::shared_ptr<kit::net::RemoteFileSystem> filesFor(const remote::DownloadItem& item);
    kit::Value storedEntry(const remote::DownloadItem& item);
    std::optional<remote::DownloadItem> restoreEntry(const kit::Value& stored);

    std::map<std::string, std::shared_ptr<kit::net::RemoteFileSystem>> servers;
    std::set<std::string> keptLogins;  // keychain accounts of pending entries
};
