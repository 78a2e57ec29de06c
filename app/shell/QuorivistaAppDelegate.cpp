#include "app/shell/QuorivistaAppDelegate.h"

#include "app/afp/ListAFPServerViewController.h"
#include "app/cloud/BoxOAuth2Session.h"
#include "app/cloud/DropboxSession.h"
#include "app/cloud/DropboxTableViewController.h"
#include "app/ftp/FTPDownloadViewController.h"
#include "app/player/MainViewController.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/player/ResumeTable.h"
#include "app/servers/StreamRelay.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/CustomViewController.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/IncomingURL.h"
#include "app/shell/MaskViewController.h"
#include "app/shell/PasswordStore.h"
#include "app/shell/QuorivistaMovieTableViewController.h"
#include "app/smb/socketSMBAutoFindViewController.h"
#include "engine/Engine.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HTTPServer.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/Slider.h"
#include "kit/ui/Window.h"

#ifndef QV_VERSION
#define QV_VERSION "1.0.0"
#endif

namespace {

QuorivistaAppDelegate* processDelegate = nullptr;
// Wrong passcode entries since the last right one; leaving the app does not reset it.
int wrongEntries = 0;

constexpr int kProbeHosts = 254;
constexpr std::size_t kDownloadListCapacity = 100;
constexpr int kRatingPromptTag = 1;

template <class T>
std::shared_ptr<T> topOfStack(const std::shared_ptr<CustomViewController>& nav) {
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
}

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

}  // namespace

QuorivistaAppDelegate::QuorivistaAppDelegate() : bundleVersion(QV_VERSION) {}

QuorivistaAppDelegate::~QuorivistaAppDelegate() {
    if (deferredStart) deferredStart->invalidate();
    if (sleepTimerValue) sleepTimerValue->invalidate();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    UPnPControlPoint::shared().removeObserver(this);
    probeSockets.clear();
    if (relayOpened) StreamRelay::shared().stop();
    if (processDelegate == this) processDelegate = nullptr;
}

QuorivistaAppDelegate* QuorivistaAppDelegate::sharedDelegate() { return processDelegate; }

std::shared_ptr<kit::Window> QuorivistaAppDelegate::currentWindow() {
    return processDelegate ? processDelegate->window : nullptr;
}

std::vector<kit::Value>& QuorivistaAppDelegate::currentDownloadingArray() { return processDelegate->downloadingArray; }
std::vector<kit::Value>& QuorivistaAppDelegate::currentDownloadedArray() { return processDelegate->downloadedArray; }
std::vector<kit::Value>& QuorivistaAppDelegate::currentDownloadingArrayInfo() {
    return processDelegate->downloadingArrayInfo;
}

// ---- Launch ----

bool QuorivistaAppDelegate::applicationDidFinishLaunchingWithOptions(kit::Application& application, const kit::Value&) {
    watchStoredData();
    // What the main interface file holds: the window, the navigation stack and the home screen.
    window = std::make_shared<kit::Window>();
    movieTableViewController = std::make_shared<QuorivistaMovieTableViewController>();
    navigationController = std::make_shared<CustomViewController>(movieTableViewController);

    // Box client: the app's registration, the token observers and the kept refresh token.
    auto& box = BoxOAuth2Session::sharedSession();
    box.setClientID(settings::stringOrDefault(settings::kBoxClientID));
    box.setClientSecret(settings::stringOrDefault(settings::kBoxClientSecret));
    auto& center = kit::NotificationCenter::defaultCenter();
    for (auto name : {BoxOAuth2Session::DidRefreshTokensNotification, BoxOAuth2Session::DidBecomeAuthenticatedNotification})
        center.addObserver(this, name, &box, [this](const kit::Notification& n) { boxAPITokensDidRefresh(n); });
    if (auto token = kit::Keychain::get(kRefreshTokenService, kRefreshTokenItem)) box.setRefreshToken(*token);

    // App passcode: with one stored, the navigation stack may take every orientation again.
    readPasswordStore();
    if (savedPassword) defaults().setObject(settings::kLandscapeLockSwitch, kit::Value("NO"));

    // The process's one media engine.
    engine::Engine::shared();

    // Private folders; the private root is kept out of backups from its creation on. They are
    // made before the window shows: here the home screen appears as the window is shown (not
    // after the launch), and it moves the library into the private root as it appears.
    kit::FileManager::createDirectory(DocumentDirectory::olderPrivateFolder(), true);
    if (!kit::FileManager::fileExists(DocumentDirectory::privateRoot()) &&
        kit::FileManager::createDirectory(DocumentDirectory::privateRoot(), true))
        kit::FileManager::setExcludedFromBackup(DocumentDirectory::privateRoot(), true);

    window->setRootViewController(navigationController);
    window->makeKeyAndVisible();
    if (auto aside = defaults().takeKeptAsidePath())
        showNotice("The settings file could not be read. It was kept aside as %@, and the settings start from their "
                   "defaults.",
                   *aside);
    application.setStatusBarStyle(kit::StatusBarStyle::LightContent);
    remainSeconds = 0;
    processDelegate = this;

    downloadingArrayInfo.reserve(kDownloadListCapacity);
    downloadingArray.reserve(kDownloadListCapacity);
    downloadedArray.reserve(kDownloadListCapacity);

    // Launch defaults; "HostIPAddress" takes the Wi-Fi network's first three numbers.
    std::optional<std::string> prefix;
    if (auto address = getIPAddress()) {
        auto parts = kit::text::split(*address, ".");
        if (parts.size() >= 3) prefix = kit::text::format("%@.%@.%@", parts[0], parts[1], parts[2]);
    }
    settings::writeLaunchDefaults(prefix);

    // Password store.
    readPasswordStore();
    defaults().setObject(settings::kIsLogIn, kit::Value("NO"));
    PasswordStore::createOrConvert();

    countLaunch();

    deferredStart = kit::Timer::scheduled(0.5, false, [this](kit::Timer&) { launchAfterFinish(); });
    return true;
}

void QuorivistaAppDelegate::showNotice(const std::string& message, const std::string& path) {
    auto text = path.empty() ? kit::localized(message) : kit::text::format(kit::localized(message), path);
    auto alert = std::make_shared<kit::AlertView>(kit::localized("Warning"), text, nullptr, kit::localized("OK"));
    alert->show();
}

void QuorivistaAppDelegate::watchStoredData() {
    auto& center = kit::NotificationCenter::defaultCenter();
    center.addObserver(this, kit::UserDefaultsWriteFailedNotification, nullptr, [](const kit::Notification&) {
        showNotice("The settings cannot be saved. Changes made now last only until the app quits.");
    });
    center.addObserver(this, PasswordStore::DamagedStoreKeptAsideNotification, nullptr, [](const kit::Notification& n) {
        showNotice("The password store could not be read. It was kept aside as %@; no password is set now, and new ones "
                   "can be set.",
                   n.userInfo["path"].str());
    });
    kit::Keychain::removeStaleTemporaries();
}

void QuorivistaAppDelegate::readPasswordStore() {
    auto store = PasswordStore::read();
    passwordDictionary = store ? *store : kit::Value();
    savedPassword = PasswordStore::lookup(store, PasswordStore::kRootDirectory);
}

std::string QuorivistaAppDelegate::launchCounterKey() const {
    return kit::text::format("%@_%@", kBundleDisplayName, bundleVersion);
}

void QuorivistaAppDelegate::countLaunch() {
    auto key = launchCounterKey();
    auto count = defaults().integerForKey(key);
    if (count == 4) {
        showRatingPrompt();
        defaults().setInteger(key, 5);
    } else if (count < 4) {
        defaults().setInteger(key, count + 1);
    }
}

void QuorivistaAppDelegate::showRatingPrompt() {
    ratingPrompted = true;
    auto title = kit::text::format("%@'%@'%@", kit::localized("First launch title start"), kBundleDisplayName,
                                   kit::localized("First launch title end"));
    auto alert = std::make_shared<kit::AlertView>(title, kit::localized("First launch title message"), this, std::nullopt,
                                                  std::vector<std::string>{kit::localized("Review later"),
                                                                           kit::localized("Review now")});
    alert->setTag(kRatingPromptTag);
    alert->show();
}

void QuorivistaAppDelegate::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) {
    if (alert.tag() == kRatingPromptTag && buttonIndex == 1)
        kit::Application::sharedApplication().openURL(std::string(settings::kReviewPageAddress));
}

unsigned QuorivistaAppDelegate::applicationSupportedInterfaceOrientationsForWindow(kit::Application&, kit::Window*) {
    return kit::InterfaceOrientationMaskAll;
}

void QuorivistaAppDelegate::launchAfterFinish() {
    ListAFPServerViewController::shareInstance()->autofindAFPServer();
    openLocalHTTPServer();
    // The FTP downloads left pending by the last run go on (read back once, here).
    FTPDownloadViewController::shared()->restoreAndRun();
    scanNetworkForSMB();
    auto& upnp = UPnPControlPoint::shared();
    mDevices = upnp.rootDevices();
    upnp.addObserver(this);
    upnp.searchForRootDevices();
}

void QuorivistaAppDelegate::openLocalHTTPServer() {
    relayOpened = true;
    // A relay that holds no port would hand out URLs that reach nothing (or another program):
    // say so instead.
    if (!StreamRelay::shared().start()) {
        auto alert = std::make_shared<kit::AlertView>(kit::localized("Warning"), kit::localized(StreamRelay::kUnavailable),
                                                      nullptr, kit::localized("OK"));
        alert->show();
    }
}

kit::net::HTTPServer* QuorivistaAppDelegate::httpServer() const {
    return relayOpened ? StreamRelay::shared().loopbackServer() : nullptr;
}

std::optional<std::string> QuorivistaAppDelegate::getIPAddress() { return kit::net::WifiInterface::ipv4(); }

void QuorivistaAppDelegate::boxAPITokensDidRefresh(const kit::Notification&) {
    setRefreshTokenInKeychain(BoxOAuth2Session::sharedSession().refreshToken());
}

void QuorivistaAppDelegate::setRefreshTokenInKeychain(const std::string& token) {
    kit::Keychain::set(kRefreshTokenService, kRefreshTokenItem, token);
}

// ---- Port probe ----

void QuorivistaAppDelegate::scanNetworkForSMB() {
    defaults().setObject(settings::kSMBSocketServer, kit::Value::dictionary());
    defaults().synchronize();
    // Only the network the Wi-Fi interface is on now, never a remembered one.
    auto prefix = kit::net::WifiInterface::networkPrefix();
    if (!prefix) return;
    probePrefix = *prefix;
    isFirstSocket = true;
    for (int i = 1; i <= kProbeHosts; ++i) ConnectServerPort(kit::text::format("%@.%i", probePrefix, i), smbProbePort);
}

void QuorivistaAppDelegate::ConnectServerPort(const std::string& address, int port) {
    if (isFirstSocket) {
        isFirstSocket = false;
        socketsThisRun = 0;
    }
    // The finder's follow-up counts from the last probe sent, before any answer.
    if (++socketsThisRun == kProbeHosts) socketSMBAutoFindViewController::sharedInstance()->DoneForSearchBySocket();

    // The finder is told of the host the probe reached, under the network of this run.
    int id = ++probesMade;
    auto probe = kit::net::ConnectProbe::start(
        address, static_cast<std::uint16_t>(port), [this, id, prefix = probePrefix, address](bool connected) {
            probeSockets.erase(id);  // the probe goes here; its answer is complete
            if (!connected) return;
            auto host = address.substr(address.rfind('.') + 1);
            socketSMBAutoFindViewController::sharedInstance()->addAutoFindSMBServer(kit::text::format("%@.%@", prefix, host));
        });
    if (probe) probeSockets.emplace(id, std::move(probe));
}

// ---- Life cycle ----

void QuorivistaAppDelegate::applicationWillResignActive(kit::Application&) {
    if (auto second = topOfStack<MainViewController>(navigationController)) {
        isInterrupted = true;
        if (auto& pvc = second->myPlayerViewController; pvc && pvc->playerView) pvc->playerView->setPlayer(pvc->player);
    }
    startBackgroundTask();
}

void QuorivistaAppDelegate::startBackgroundTask() {
    auto& application = kit::Application::sharedApplication();
    _bgTask = application.beginBackgroundTaskWithExpirationHandler([this] {
        kit::Application::sharedApplication().endBackgroundTask(_bgTask);
        _bgTask = kit::BackgroundTaskInvalid;
    });
}

void QuorivistaAppDelegate::stopBackgroudTask() {
    if (_bgTask == kit::BackgroundTaskInvalid) return;
    kit::Application::sharedApplication().endBackgroundTask(_bgTask);
    _bgTask = kit::BackgroundTaskInvalid;
}

void QuorivistaAppDelegate::applicationDidEnterBackground(kit::Application&) {
    // The prompt goes; the next activation asks again while the lock condition holds.
    if (mask) {
        navigationController->dismissViewControllerAnimated(true);
        mask.reset();
    }
    if (auto player = topOfStack<QuorivistaMovieViewController>(navigationController)) {
        auto* engine = player->_mediaPlayer.get();
        if (settings::isOn(settings::kBackgroundAudio)) {
            if (engine) engine->setDrawable(nullptr);  // the sound goes on without the picture
            return;
        }
        if (!engine) return;
        // The last position the player reported, taken before stopping resets it.
        float position = engine->position();
        if (engine->isPlaying()) {
            engine->pause();
            engine->stop();
        }
        // The resume key: the file name of a local item, the URL without credentials of a browsed one.
        if (auto key = ResumeTable::resumeKey(player->isBrowserFile(), player->url(), player->filePath()))
            ResumeTable::store(*key, position);
        engine->stop();
        return;
    }
    if (auto second = topOfStack<MainViewController>(navigationController)) {
        auto& pvc = second->myPlayerViewController;
        if (!pvc) return;
        if (pvc->playerView) pvc->playerView->setPlayer(nullptr);
        if (!settings::isOn(settings::kBackgroundAudio) && pvc->player) pvc->player->pause();
    }
}

void QuorivistaAppDelegate::applicationWillEnterForeground(kit::Application& application) {
    if (auto player = topOfStack<QuorivistaMovieViewController>(navigationController)) {
        player->setMediaPlayerDrawable();
        auto* engine = player->_mediaPlayer.get();
        float slider = player->positionSlider ? player->positionSlider->value() : 0.f;
        if (engine && player->inRemoteCtrl() && engine->isPlaying()) {
            engine->stop();
            engine->play();
            if (!player->isBrowserFile() && slider > 0) engine->setPosition(slider);
        }
        player->setInRemoteCtrl(false);
        if (engine && !settings::isOn(settings::kBackgroundAudio)) {
            // The picture of the stored position shows.
            engine->play();
            engine->setPosition(slider);
            engine->pause();
        }
        bool hidden = application.isStatusBarHidden();
        bool tablet = kit::Device::currentDevice().userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad;
        if (player->topView) {
            auto f = player->topView->frame();
            f.origin.y = hidden ? 20 : 0;
            player->topView->setFrame(f);
        }
        if (player->filenameView) player->filenameView->setFrame({0, hidden ? 64.0 : 44.0, tablet ? 748.0 : 300.0, 22});
        if (player->sleepTimerView) player->sleepTimerView->setFrame({0, hidden ? 84.0 : 64.0, 300, 22});
        return;
    }
    if (auto second = topOfStack<MainViewController>(navigationController)) {
        auto& pvc = second->myPlayerViewController;
        if (!pvc) return;
        if (pvc->playerView) pvc->playerView->setPlayer(pvc->player);
        if (pvc->player) second->isPlaying ? pvc->player->play() : pvc->player->pause();
    }
}

void QuorivistaAppDelegate::applicationDidBecomeActive(kit::Application&) {
    stopBackgroudTask();
    if (auto second = topOfStack<MainViewController>(navigationController); second && isInterrupted) {
        isInterrupted = false;
        auto& pvc = second->myPlayerViewController;
        if (pvc && pvc->playerView) pvc->playerView->setPlayer(pvc->player);
        if (pvc && pvc->player) pvc->player->play();
    }
    // Whatever reached the other root while the app was away joins the current one, and the
    // home screen's list shows it.
    bool moved =
        DocumentDirectory::moveFilesFromTo(DocumentDirectory::olderPrivateFolder(), DocumentDirectory::privateRoot());
    if (settings::isOn(settings::kITunesSharingSwitch))
        moved |= DocumentDirectory::moveInDocument();
    else
        moved |= DocumentDirectory::moveOutDocument();
    if (moved && movieTableViewController) movieTableViewController->reloadMedia();
    readPasswordStore();
    if (lockConditionHolds()) checkRootPassword();
}

// ---- The app lock ----

bool QuorivistaAppDelegate::lockConditionHolds() const {
    if (!savedPassword) return false;
    return settings::isOff(settings::kIsLogIn) || settings::isOn(settings::kLockWhenEnterBackground);
}

int QuorivistaAppDelegate::wrongPasscodeEntries() { return wrongEntries; }
void QuorivistaAppDelegate::resetWrongPasscodeEntries() { wrongEntries = 0; }

void QuorivistaAppDelegate::checkRootPassword() {
    // Exactly one prompt can be answered: one already up stays.
    if (mask) return;
    mask = std::make_shared<MaskViewController>();
    auto& application = kit::Application::sharedApplication();
    double w = MaskViewController::windowWidthFor(application.statusBarOrientation());
    auto cover = mask->view();
    cover->setFrame(window->frame());
    cover->setBackgroundColor(kit::Color::scrollViewTexturedBackgroundColor());

    auto label = std::make_shared<kit::Label>(kit::Rect{0, 40, 260, 32});
    label->setCenter({w / 2, 60});
    label->setText(kit::localized("Enter password"));
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setBackgroundColor(kit::Color::clearColor());
    label->setFont(kit::Font::boldSystemFontOfSize(22));
    cover->addSubview(label);

    emailTextField = std::make_shared<kit::TextField>(kit::Rect{0, 80, 260, 32});
    emailTextField->setCenter({w / 2, 100});
    emailTextField->setKeyboardType(kit::KeyboardType::Default);
    emailTextField->setKeyboardAppearance(kit::KeyboardAppearance::Default);
    emailTextField->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
    emailTextField->setAutocorrectionType(kit::TextAutocorrectionType::No);
    emailTextField->setBorderStyle(kit::TextBorderStyle::RoundedRect);
    emailTextField->setTextAlignment(kit::TextAlignment::Center);
    emailTextField->setSecureTextEntry(true);
    emailTextField->setReturnKeyType(kit::ReturnKeyType::Done);
    emailTextField->setDelegate(this);
    cover->addSubview(emailTextField);

    navigationController->presentViewController(mask, true);
    emailTextField->becomeFirstResponder();
}

bool QuorivistaAppDelegate::textFieldShouldReturn(kit::TextField& field) {
    readPasswordStore();
    defaults().setObject(settings::kIsLogIn, kit::Value("NO"));
    if (PasswordStore::matches(savedPassword, field.text())) {
        defaults().setObject(settings::kIsLogIn, kit::Value("YES"));
        field.resignFirstResponder();
        wrongEntries = 0;
        navigationController->dismissViewControllerAnimated(true);
        mask.reset();
        return true;
    }
    if (wrongEntries >= 2) {
        kit::Application::sharedApplication().exit(-1);  // the third wrong entry in a row
        return true;
    }
    auto alert = std::make_shared<kit::AlertView>(std::nullopt,
                                                  kit::localized("Wrong password, please input again, 3 times at most!"),
                                                  nullptr, std::string("OK"));
    alert->show();
    field.setText("");
    ++wrongEntries;
    return true;
}

// ---- Idle timer and sleep countdown ----

void QuorivistaAppDelegate::disableIdleTimer() {
    ++_idleCounter;
    auto& application = kit::Application::sharedApplication();
    if (!application.isIdleTimerDisabled()) application.setIdleTimerDisabled(true);
}

void QuorivistaAppDelegate::activateIdleTimer() {
    if (_idleCounter-- <= 1) kit::Application::sharedApplication().setIdleTimerDisabled(false);
}

void QuorivistaAppDelegate::setupSleepTimerSecond(int seconds) {
    if (auto player = topOfStack<QuorivistaMovieViewController>(navigationController))
        player->setupSleepTimerSecond(seconds);
    if (seconds == -1) return;
    if (sleepTimerValue) {
        sleepTimerValue->invalidate();
        sleepTimerValue.reset();
    }
    if (seconds == 0) return;
    sleepTimerValue = kit::Timer::scheduled(1.0, true, [this](kit::Timer& t) { subtractRemainSecond(t); });
    remainSeconds = seconds;
}

void QuorivistaAppDelegate::subtractRemainSecond(kit::Timer&) {
    // Only carries the time left from one player screen to the next; the player acts on zero.
    if (--remainSeconds <= 0 && sleepTimerValue) {
        sleepTimerValue->invalidate();
        sleepTimerValue.reset();
    }
}

// ---- URLs from other programs ----

bool QuorivistaAppDelegate::applicationOpenURLSourceApplicationAnnotation(kit::Application&, const std::string& url,
                                                                          const std::string&, const kit::Value&) {
    if (auto* dropbox = DropboxSession::sharedSession()) {
        auto parsed = kit::URL::parse(url);
        if (parsed && dropbox->handleOpenURL(*parsed)) {
            auto browser = std::make_shared<DropboxTableViewController>();
            browser->setIsGoback(true);
            if (dropbox->isLinked())
                navigationController->pushViewController(browser, true);
            else
                browser->updateViewAfterSessionChange();
            return true;
        }
    }
    auto handover = IncomingURL::resolve(url);
    if (topOfStack<QuorivistaMovieViewController>(navigationController) || topOfStack<MainViewController>(navigationController))
        navigationController->popViewControllerAnimated(false);
    if (!handover.push) return true;
    auto player = std::make_shared<QuorivistaMovieViewController>();
    player->setUrl(handover.url);
    player->setFilePath(handover.filePath);
    player->setAppCallBack(handover.appCallBack);
    navigationController->pushViewController(player, true);
    return true;
}
