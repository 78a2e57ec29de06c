#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/remote/DownloadQueueViewController.h"
#include "kit/foundation/Value.h"

// The URL download manager: one queue for the whole process of files fetched by http or https
// URL into the media root's "Download" folder, one at a time, and its screen ("Download": the
// "Downloading" and "Downloaded" sections). The web browser, the WebDAV browser, the UPnP and
// the FlashAir screens hand it their files; its queue survives restarts ("downloadingArray",
// "downloadedArray": URL download entries {"URL", "Filename", "isFailed"}).
//
// Entries never hold a credential: a login that comes with a URL (inside it or as a Login) is
// kept in the keychain under the stored URL while the entry waits and is given to that URL's own
// scheme, host and port only, when the server asks. "Filename" may hold percent escapes; the
// file's name on disk is it with the escapes removed once, made safe (no separators, no "..").
// Partial files end in ".VeltraneTempDownload" and are resumed from where they stopped; a
// server that answers the range with the whole file has it written again. An error status is a
// failed attempt; an entry that fails 11 times in a row is marked "Download Failed" and waits
// behind the others until "Retry".
class DownloadTableViewController : public remote::DownloadQueueViewController {
public:
    // A login for the server of the URL it comes with.
    struct Login {
        std::string user, password;
    };

    static std::shared_ptr<DownloadTableViewController> sharedInstance();
    static bool sharedInstanceExist();
    // Forgets the manager (its transfer stops; partial files and the stored queue stay), so the
    // next sharedInstance() reads the queue again as after a restart (tests).
    static void discardSharedInstance();

    // The one way in for the other screens: queues the file at `url` (http or https, escaped as a
    // URL is) to be saved under `name` (the plain name, no escapes), with the login its server
    // asks for. `partOfFolder`: one of the files of a folder queued in a run (no toast for it:
    // the caller says "Added to Downloading List" once).
    static void queueDownload(const std::string& url, const std::string& name, std::optional<Login> login = std::nullopt,
                              bool partOfFolder = false);

    DownloadTableViewController();
    ~DownloadTableViewController() override;
    std::string className() const override { return "DownloadTableViewController"; }

    // YES while the caller queues the files of a folder: no toast per entry.
    void setDirDownload(bool d) { dirDownload = d; }
    bool isDirDownload() const { return dirDownload; }
    // Queues {"URL", "Filename"} ("Filename" may hold escapes). A URL already queued is refused
    // ("Already in Downloading List"). A user name and password inside the URL leave it for the
    // keychain; `login`, when given, is used instead.
    void addDownloaddownItem(const kit::Value& item, std::optional<Login> login = std::nullopt);
    // Queues a URL under the last piece of its path.
    void downloadFile(const std::string& url);
    // The add button: asks for a URL.
    void addDownloadToList();
    // "Back".
    void cancelViewDownload();
    // The pending entries as stored, and the finished ones.
    kit::Value downloadingArray() const;
    kit::Value downloadedArray() const;

    // The name a "Filename" is saved under: escapes removed once, made a safe local name.
    static std::string onDiskName(const std::string& filename);
    // The URL a stored URL is requested at (a "youtube" page's embedded "http://" link up to
    // "&quality"); nothing when none can be formed.
    static std::optional<std::string> requestURLFor(const std::string& url);
    // "%.1f/%.1f MB  %.1f%%  %.1fKB/s" (KB below 1 MiB): received and total bytes, speed in KB/s.
    static std::string progressDetail(double received, double total, double kbPerSecond);

    static constexpr const char* kPendingKey = "downloadingArray";
    static constexpr const char* kFinishedKey = "downloadedArray";
    static constexpr const char* kPartialSuffix = ".VeltraneTempDownload";

    void viewDidLoad() override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;
    void actionSheetClickedButtonAtIndex(kit::ActionSheet&, int index) override;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override;

    std::string pendingDetail(std::size_t row, const remote::DownloadQueue::Progress& progress,
                              double speed) const override;
    std::string finishedName(std::size_t row) const override;
    std::string finishedDetail(std::size_t row) const override;

protected:
    void pendingChanged() override;
    void downloadFinished(const remote::DownloadItem& item, const std::string& savedName) override;
    bool alertsWhenFailed() const override { return false; }
    bool firstRowHasProgressBar() const override { return false; }

private:
    std::shared_ptr<kit::net::RemoteFileSystem> filesFor(const remote::DownloadItem& item);
    std::optional<remote::DownloadItem> restoreEntry(const kit::Value& stored);
    bool nameIsFree(const std::string& filename) const;
    std::string freeName(const std::string& filename) const;
    void keepLogin(const std::string& storedURL, const Login& login);
    void retryAll();

    bool dirDownload = false;
    std::map<std::string, Login> logins;  // by stored URL, while the entry waits
    std::shared_ptr<kit::ActionSheet> failedSheet;
    std::shared_ptr<kit::AlertView> addAlert;
    int currentIndex = -1;
};
