#include "app/shell/QuorivistaAppDelegate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "app/afp/ListAFPServerViewController.h"
#include "app/cloud/BoxOAuth2Session.h"
#include "app/servers/ConvertHttp.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/PasswordStore.h"
#include "app/smb/socketSMBAutoFindViewController.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HTTPServer.h"
#include "kit/net/InterfaceAddresses.h"

#ifndef QV_VERSION
#define QV_VERSION "1.0.0"
#endif

namespace {

QuorivistaAppDelegate* processDelegate = nullptr;

constexpr int kProbeHosts = 254;
constexpr std::size_t kDownloadListCapacity = 100;

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

}  // namespace

QuorivistaAppDelegate::QuorivistaAppDelegate() : bundleVersion(QV_VERSION) {}

QuorivistaAppDelegate::~QuorivistaAppDelegate() {
    if (deferredStart) deferredStart->invalidate();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    UPnPControlPoint::shared().removeObserver(this);
    while (!probeSockets.empty()) closeProbeSocket(probeSockets.begin()->first);
    if (relay) relay->stop();
    if (processDelegate == this) processDelegate = nullptr;
}

QuorivistaAppDelegate* QuorivistaAppDelegate::sharedDelegate() { return processDelegate; }

std::vector<kit::Value>& QuorivistaAppDelegate::currentDownloadingArray() { return processDelegate->downloadingArray; }
std::vector<kit::Value>& QuorivistaAppDelegate::currentDownloadedArray() { return processDelegate->downloadedArray; }
std::vector<kit::Value>& QuorivistaAppDelegate::currentDownloadingArrayInfo() {
    return processDelegate->downloadingArrayInfo;
}

// ---- Launch ----

bool QuorivistaAppDelegate::applicationDidFinishLaunchingWithOptions(const kit::Value&) {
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

    // Private folders; the private root is kept out of backups from its creation on.
    kit::FileManager::createDirectory(DocumentDirectory::olderPrivateFolder(), true);
    if (!kit::FileManager::fileExists(DocumentDirectory::privateRoot()) &&
        kit::FileManager::createDirectory(DocumentDirectory::privateRoot(), true))
        kit::FileManager::setExcludedFromBackup(DocumentDirectory::privateRoot(), true);

    // Password store.
    readPasswordStore();
    defaults().setObject(settings::kIsLogIn, kit::Value("NO"));
    PasswordStore::createOrConvert();

    countLaunch();

    deferredStart = kit::Timer::scheduled(0.5, false, [this](kit::Timer&) { launchAfterFinish(); });
    return true;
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
        ratingPrompted = true;
        defaults().setInteger(key, 5);
    } else if (count < 4) {
        defaults().setInteger(key, count + 1);
    }
}

void QuorivistaAppDelegate::launchAfterFinish() {
    ListAFPServerViewController::shareInstance()->autofindAFPServer();
    openLocalHTTPServer();
    scanNetworkForSMB();
    auto& upnp = UPnPControlPoint::shared();
    mDevices = upnp.rootDevices();
    upnp.addObserver(this);
    upnp.searchForRootDevices();
}

void QuorivistaAppDelegate::openLocalHTTPServer() {
    // The relay serves this machine's players only: it listens on the loopback address and is not
    // announced on the network.
    relay = std::make_unique<kit::net::HTTPServer>();
    relay->setPort(kRelayPort);
    relay->setInterface("127.0.0.1");
    relay->setConnectionClass<ConvertHttp>();
    relay->start();  // a start error is not reported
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

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return;
    }
    auto& probe = probeSockets[fd];
    probe.prefix = probePrefix;
    probe.watch = std::make_unique<kit::DescriptorWatch>(fd, kit::DescriptorWatch::Writable, [this, fd](unsigned) {
        probeConnected(fd);
        return false;
    });
}

void QuorivistaAppDelegate::probeConnected(int fd) {
    auto it = probeSockets.find(fd);
    if (it == probeSockets.end()) return;
    std::string prefix = it->second.prefix;
    int error = 0;
    socklen_t length = sizeof error;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    bool connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                     ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
    closeProbeSocket(fd);
    if (!connected) return;
    // The host's number is the last part of the address this socket reached.
    int host = static_cast<int>(ntohl(peer.sin_addr.s_addr) & 0xff);
    socketSMBAutoFindViewController::sharedInstance()->addAutoFindSMBServer(kit::text::format("%@.%i", prefix, host));
}

void QuorivistaAppDelegate::closeProbeSocket(int fd) {
    auto it = probeSockets.find(fd);
    if (it == probeSockets.end()) return;
    it->second.watch.reset();
    probeSockets.erase(it);
    ::close(fd);
}
