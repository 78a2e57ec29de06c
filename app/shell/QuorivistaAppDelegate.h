#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/player/OvelPopupWindow.h"
#include "app/upnp/UPnPControlPoint.h"
#include "kit/net/ConnectProbe.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/Value.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/TextField.h"

namespace kit {
class Window;
namespace net {
class HTTPServer;
}
}  // namespace kit

class CustomViewController;
class MaskViewController;
class QuorivistaMovieTableViewController;

// The application delegate: the launch and the deferred start half a second later, the life
// cycle with the app lock and the sleep countdown, incoming URLs, the launch-time port probe,
// and the process-wide services other parts of the app reach through it.
class QuorivistaAppDelegate : public kit::ApplicationDelegate,
                              public kit::AlertViewDelegate,
                              public kit::TextFieldDelegate,
                              public UPnPDeviceDatabaseObserver,
                              public SleepTimerController {
public:
    static constexpr std::string_view kBundleDisplayName = "Quorivista";
    static constexpr const char* kRefreshTokenItem = "box_api_refresh_token";
    static constexpr const char* kRefreshTokenService = "BoxSDK";
    static constexpr int kSMBPort = 445;

    QuorivistaAppDelegate();
    ~QuorivistaAppDelegate() override;

    // Launch.
    bool applicationDidFinishLaunchingWithOptions(kit::Application& application, const kit::Value& launchOptions) override;
    void launchAfterFinish();
    void openLocalHTTPServer();
    // The dotted IPv4 address of the Wi-Fi interface, or none.
    static std::optional<std::string> getIPAddress();
    void boxAPITokensDidRefresh(const kit::Notification& notification);
    void setRefreshTokenInKeychain(const std::string& token);
    UPnPDeviceList currentUPnPDevices() const { return mDevices; }
    unsigned applicationSupportedInterfaceOrientationsForWindow(kit::Application&, kit::Window*) override;
    // The rating prompt's answer (tag 1).
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    // The process-wide delegate (set during launch) and its lists for the FTP and SFTP downloads.
    static QuorivistaAppDelegate* sharedDelegate();
    static std::shared_ptr<kit::Window> currentWindow();
    static std::vector<kit::Value>& currentDownloadingArray();
    static std::vector<kit::Value>& currentDownloadedArray();
    static std::vector<kit::Value>& currentDownloadingArrayInfo();

    // The launch counter of this version: "%@_%@" of the display name and the version.
    std::string launchCounterKey() const;
    bool ratingPromptShown() const { return ratingPrompted; }

    // Life cycle.
    void applicationWillResignActive(kit::Application&) override;
    void applicationDidEnterBackground(kit::Application&) override;
    void applicationWillEnterForeground(kit::Application&) override;
    void applicationDidBecomeActive(kit::Application&) override;
    void startBackgroundTask();
    void stopBackgroudTask();

    // The app lock: the passcode prompt over the whole app.
    void checkRootPassword();
    bool textFieldShouldReturn(kit::TextField& field) override;
    // The wrong entries since the last right one, in this process.
    static int wrongPasscodeEntries();
    static void resetWrongPasscodeEntries();  // as in a new process (tests)

    // The idle timer stays off while any caller wants it off.
    void disableIdleTimer();
    void activateIdleTimer();
    int idleCounter() const { return _idleCounter; }

    // The app-wide sleep countdown: -1 keeps it, 0 cancels it, n starts n seconds.
    void setupSleepTimerSecond(int seconds) override;
    void subtractRemainSecond(kit::Timer& timer);
    int remainSecond() const { return remainSeconds; }
    std::shared_ptr<kit::Timer> sleepTimer() const { return sleepTimerValue; }
    std::shared_ptr<MaskViewController> maskViewController() const { return mask; }

    // URLs and documents handed over by other programs.
    bool applicationOpenURLSourceApplicationAnnotation(kit::Application&, const std::string& url,
                                                       const std::string& sourceApplication,
                                                       const kit::Value& annotation) override;

    // The launch-time probe of port 445 on the Wi-Fi interface's /24 network.
    void scanNetworkForSMB();
    void ConnectServerPort(const std::string& address, int port);
    std::size_t openProbeSockets() const { return probeSockets.size(); }

    // The relay's loopback server (none before the deferred start).
    kit::net::HTTPServer* httpServer() const;

    // Settable before launch (tests): the version counted by the launch counter and the port probed.
    std::string bundleVersion;
    int smbProbePort = kSMBPort;

    // The password store as last read, and its app passcode.
    kit::Value passwordDictionary;
    std::optional<std::string> savedPassword;

    std::vector<kit::Value> downloadingArray, downloadedArray, downloadingArrayInfo;

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<CustomViewController> navigationController;
    std::shared_ptr<QuorivistaMovieTableViewController> movieTableViewController;
    std::shared_ptr<kit::TextField> emailTextField;

private:
    bool lockConditionHolds() const;
    void showRatingPrompt();
    // Tells the person, once, what happened to a password store that could not be used and when
    // the settings cannot be saved (a damaged settings file is told once the window is up).
    void watchStoredData();
    static void showNotice(const std::string& message, const std::string& path = {});
    void readPasswordStore();
    void countLaunch();

    bool relayOpened = false;
    UPnPDeviceList mDevices;
    std::shared_ptr<kit::Timer> deferredStart;
    bool ratingPrompted = false;
    kit::BackgroundTaskIdentifier _bgTask = kit::BackgroundTaskInvalid;
    bool isInterrupted = false;
    int _idleCounter = 0;
    int remainSeconds = 0;
    std::shared_ptr<kit::Timer> sleepTimerValue;
    std::shared_ptr<MaskViewController> mask;

    // The probe: one connection attempt per host of the run, closed once its result is known.
    std::map<int, std::unique_ptr<kit::net::ConnectProbe>> probeSockets;
    int probesMade = 0;
    std::string probePrefix;
    bool isFirstSocket = false;
    int socketsThisRun = 0;
};
