#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/ui/Device.h"
#include "kit/ui/Geometry.h"
#include "kit/ui/Responder.h"

namespace kit {

class Application;
class Window;
class ViewController;

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default = 0, LightContent = 1, BlackTranslucent = 2, BlackOpaque = 3 };
enum class StatusBarAnimation { None, Fade, Slide };

using BackgroundTaskIdentifier = unsigned long;
inline constexpr BackgroundTaskIdentifier BackgroundTaskInvalid = 0;

inline constexpr const char* ApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "ApplicationWillTerminateNotification";
inline constexpr const char* ApplicationDidReceiveMemoryWarningNotification =
    "ApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* ApplicationDidChangeStatusBarOrientationNotification =
    "ApplicationDidChangeStatusBarOrientationNotification";

// The application delegate's calls, in the order the platform makes them.
class ApplicationDelegate : public virtual Object {
public:
    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const Value& launchOptions);
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    // A URL or a document handed over by another program; answers whether it was taken.
    virtual bool applicationOpenURLSourceApplicationAnnotation(Application&, const std::string& url,
                                                               const std::string& sourceApplication,
                                                               const Value& annotation);
    // The orientations any screen of the window may take (default: all on a tablet, all but
    // upside down on a phone).
    virtual unsigned applicationSupportedInterfaceOrientationsForWindow(Application&, Window* window);
};

// The application object: life-cycle calls (driven by the program's main, the presenter's window
// being hidden and shown, and tests), background tasks, the idle timer, the status bar, URLs
// handed to the desktop, remote-control events and the end of the process.
class Application : public Responder {
public:
    static Application& sharedApplication();

    ApplicationDelegate* delegate() const { return appDelegate.get(); }
    void setDelegate(ApplicationDelegate* d) { appDelegate = WeakRef<ApplicationDelegate>(d); }

    // Life cycle. launch() calls didFinishLaunching and then becomes active.
    bool launch(const Value& launchOptions = {});
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    // The usual pairs: resign active + enter background; enter foreground + become active.
    void moveToBackground();
    void returnToForeground();
    ApplicationState applicationState() const { return state; }
    // Hands a URL or document from another program to the delegate.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {}, const Value& annotation = {});

    // Windows: visible windows are kept by the application until they are hidden.
    Window* keyWindow() const;
    void setKeyWindow(Window* w);
    std::vector<std::shared_ptr<Window>> windows() const;
    void windowBecameVisible(const std::shared_ptr<Window>& w);
    void windowWasHidden(Window* w);

    // Background tasks.
    BackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(BackgroundTaskIdentifier id);
    std::size_t runningBackgroundTaskCount() const { return tasks.size(); }
    void expireBackgroundTasks();  // calls the expiry handlers (tests, or the time running out)
    double backgroundTimeRemaining() const;

    bool isIdleTimerDisabled() const { return idleDisabled; }
    void setIdleTimerDisabled(bool d);

    // Status bar.
    bool isStatusBarHidden() const { return statusHidden; }
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
    StatusBarStyle statusBarStyle() const { return statusStyle; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    InterfaceOrientation statusBarOrientation() const { return orientation; }
    void setStatusBarOrientation(InterfaceOrientation o, bool animated = false);
    Rect statusBarFrame() const;
    double statusBarHeight() const { return statusHidden ? 0 : 20; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator; }
    void setNetworkActivityIndicatorVisible(bool v);

    // Rotation: the interface follows the device where the deciding screen allows it.
    void attemptRotationToDeviceOrientation();
    unsigned supportedInterfaceOrientationsForWindow(Window* w);
    // Turns the interface (callbacks, window size) without asking anybody.
    void rotateInterfaceTo(InterfaceOrientation o);

    // Remote control and motion events go to the first responder (remote control only while
    // they are being received).
    void beginReceivingRemoteControlEvents() { ++remoteControl; }
    void endReceivingRemoteControlEvents() {
        if (remoteControl > 0) --remoteControl;
    }
    bool isReceivingRemoteControlEvents() const { return remoteControl > 0; }
    bool sendRemoteControlEvent(EventSubtype subtype);
    bool sendMotionEvent(EventSubtype motion);
    void simulateMemoryWarning();

    // Opening a URL in another program: handed to the hook (the presenter opens it with the
    // desktop, tests record it). file: URLs are never opened this way. No hook: nothing opens.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    void setOpenURLHandler(std::function<bool(const std::string&)> handler) { openHandler = std::move(handler); }

    // Ends the process with the status, through the hook when one is set (tests).
    void exit(int status);
    void setExitHandler(std::function<void(int)> handler) { exitHandler = std::move(handler); }

    // Back to the state of a new process (tests that run several apps in one process).
    void reset();

private:
    Application();
    WeakRef<ApplicationDelegate> appDelegate;
    ApplicationState state = ApplicationState::Inactive;
    std::vector<std::shared_ptr<Window>> visible;
    WeakRef<Window> key;
    std::map<BackgroundTaskIdentifier, std::function<void()>> tasks;
    BackgroundTaskIdentifier nextTask = 1;
    bool idleDisabled = false;
    bool statusHidden = false;
    StatusBarStyle statusStyle = StatusBarStyle::Default;
    InterfaceOrientation orientation = InterfaceOrientation::Portrait;
    bool networkIndicator = false;
    int remoteControl = 0;
    std::function<bool(const std::string&)> openHandler;
    std::function<void(int)> exitHandler;
    void markAllWindows();
};

}  // namespace kit
