#include "app/servers/QuorivistaWifiViewController.h"

#include <mutex>

#include "app/servers/FtpServer.h"
#include "app/servers/MediaServerCocoaTestController.h"
#include "app/servers/MyHTTPConnection.h"
#include "app/servers/localhostAddresses.h"
#include "app/settings/ColorScheme.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/PasswordStore.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HTTPServer.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/ui/Application.h"
#include "kit/ui/Color.h"
#include "kit/ui/Device.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/TextView.h"

namespace text = kit::text;

namespace {
std::mutex portsMutex;
QuorivistaWifiViewController::ServerPorts& serverPorts() {
    static QuorivistaWifiViewController::ServerPorts ports;
    return ports;
}
}  // namespace

std::shared_ptr<QuorivistaWifiViewController> QuorivistaWifiViewController::sharedInstance() {
    static auto* instance = new std::shared_ptr<QuorivistaWifiViewController>(
        std::make_shared<QuorivistaWifiViewController>());
    return *instance;
}

void QuorivistaWifiViewController::setServerPorts(const ServerPorts& ports) {
    std::lock_guard lock(portsMutex);
    serverPorts() = ports;
}

QuorivistaWifiViewController::QuorivistaWifiViewController() { setTitle(kit::localized("Wi-Fi Transfer")); }

QuorivistaWifiViewController::~QuorivistaWifiViewController() {
    if (upnpServer && upnpServer->isRunning()) upnpServer->performUPnPStarStop();
}

unsigned QuorivistaWifiViewController::supportedInterfaceOrientations() { return kit::InterfaceOrientationMaskAll; }

// The two layouts (tablet and phone): a text view over the page, the progress bar and its
// percentage below it.
void QuorivistaWifiViewController::loadView() {
    bool tablet = kit::userInterfaceIdiom() == kit::UserInterfaceIdiom::Pad;
    kit::Size size = tablet ? kit::Size{768, 960} : kit::Size{320, 416};
    auto root = std::make_shared<kit::View>(kit::Rect{0, 0, size.width, size.height});
    root->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    double margin = tablet ? 40 : 10, barHeight = 30;
    textView = std::make_shared<kit::TextView>(
        kit::Rect{margin, margin, size.width - 2 * margin, size.height - 2 * margin - barHeight - 10});
    textView->setEditable(false);
    textView->setFont(kit::Font::systemFontOfSize(tablet ? 18 : 13));
    textView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    double barY = size.height - margin - barHeight;
    uploadProgressView = std::make_shared<kit::ProgressView>(kit::Rect{margin, barY + 10, size.width - 2 * margin - 60, 9});
    uploadProgressView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleTopMargin);
    uPrecentLabel = std::make_shared<kit::Label>(kit::Rect{size.width - margin - 50, barY, 50, barHeight});
    uPrecentLabel->setAutoresizingMask(kit::ViewAutoresizingFlexibleLeftMargin | kit::ViewAutoresizingFlexibleTopMargin);
    uPrecentLabel->setText("0%");
    root->addSubview(textView);
    root->addSubview(uploadProgressView);
    root->addSubview(uPrecentLabel);
    setView(root);
}

void QuorivistaWifiViewController::applyColorScheme() {
    // The list screens' colour rule, on the text view and the percentage label as well.
    auto scheme = settings::currentColorScheme();
    if (!scheme) return;
    auto background = settings::colorSchemeBackground(*scheme);
    auto textColor = settings::colorSchemeTextColor(*scheme);
    if (!background || !textColor) return;
    view()->setBackgroundColor(*background);
    textView->setBackgroundColor(*background);
    textView->setTextColor(*textColor);
    uPrecentLabel->setTextColor(*textColor);
    uPrecentLabel->setBackgroundColor(*background);
}

bool QuorivistaWifiViewController::iSLocalIPPrivate() const {
    auto address = kit::net::WifiInterface::ipv4();
    return address && kit::net::isPrivateIPv4(*address);
}

void QuorivistaWifiViewController::viewWillAppear(bool animated) {
    kit::ViewController::viewWillAppear(animated);
    view();
    kit::Application::sharedApplication().setIdleTimerDisabled(true);
    applyColorScheme();
    info.clear();
    shownInfo = 0;
    lastRefresh = -1e9;
    textView->setText("");
    uploads.clear();
    cutOffUploads.clear();
    latestUpload.reset();
    uploadFileName.reset();
    uPrecentLabel->setText("0%");
    uploadProgressView->setProgress(0);
    servers::setUploadProgressObserver(kit::weak(this));

    if (!iSLocalIPPrivate()) {
        appendInfo(kit::localized("Wi-Fi Transfer can only be used in private ip"));
        showInfoChange();
        return;
    }
    auto root = DocumentDirectory::currentDocumentDirectory();
    auto wifi = *kit::net::WifiInterface::name();
    auto address = *kit::net::WifiInterface::ipv4();
    ServerPorts ports;
    {
        std::lock_guard lock(portsMutex);
        ports = serverPorts();
    }
    upnpServer = std::make_unique<MediaServerCocoaTestController>(root, wifi, ports.upnp);
    upnpServer->performUPnPStarStop();

    FtpServerOptions ftpOptions;
    ftpOptions.bindAddress = address;
    theServer = std::make_unique<FtpServer>(ports.ftp, root, std::weak_ptr<FtpFileListObserver>(), ftpOptions);
    // With a Wi-Fi page password, FTP clients log in with it (any user name); without one the
    // transfer is as open as the upload page.
    theServer->setLoginCheck([](const std::string&, const std::string& password) {
        if (!PasswordStore::lookup(PasswordStore::kWIFIView)) return true;
        return PasswordStore::check(password, PasswordStore::kWIFIView);
    });

    httpServer = std::make_unique<kit::net::HTTPServer>();
    httpServer->setType("_http._tcp.");
    httpServer->setConnectionClass<MyHTTPConnection>();
    httpServer->setDocumentRoot(root);
    httpServer->setInterface(address);
    if (ports.http) httpServer->setPort(ports.http);

    kit::NotificationCenter::defaultCenter().addObserver(
        std::static_pointer_cast<QuorivistaWifiViewController>(kit::shared(this)), localhostAddresses::kResolved,
        nullptr, [this](const kit::Notification& n) { displayInfoUpdate(n); });
    kit::Thread::background("qv-addresses", [] { localhostAddresses::list(); });
    httpServer->start();
}

void QuorivistaWifiViewController::viewWillDisappear(bool animated) {
    kit::ViewController::viewWillDisappear(animated);
    kit::Application::sharedApplication().setIdleTimerDisabled(false);
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    kit::cancelPreviousPerformRequests(this, "showInfoChange");
    refreshPending = false;
    stopServers();
    info.clear();
    shownInfo = 0;
}

void QuorivistaWifiViewController::stopServers() {
    if (theServer) theServer->stopFtpServer();
    theServer.reset();
    // The toggle only stops: after a start that failed (its port taken) it would start the
    // server just as the screen goes.
    if (upnpServer && upnpServer->isRunning()) upnpServer->performUPnPStarStop();
    upnpServer.reset();
    if (httpServer) httpServer->stop();
    httpServer.reset();
}

void QuorivistaWifiViewController::displayInfoUpdate(const kit::Notification& notification) {
    if (notification.userInfo.isDictionary()) {
        addresses.clear();
        for (const auto& [name, address] : notification.userInfo.dict()) addresses[name] = address.str();
    }
    std::optional<std::string> a;
    if (auto it = addresses.find("en0"); it != addresses.end()) a = it->second;
    else if (auto it1 = addresses.find("en1"); it1 != addresses.end()) a = it1->second;
    if (a) {
        appendInfo(text::format("%@\nhttp://%@:11111\n\n",
                                kit::localized("Use your web browser to access the following address to upload or "
                                               "download the media files:"),
                                *a));
        appendInfo(kit::localized(
            "Or, use your ftp client to access the following address to upload or download the media files:"));
        appendInfo(text::format("\nftp://%@:%d\n\n", *a, 21000));
        appendInfo(kit::localized("UPnP media server URL:"));
        appendInfo(text::format("\nhttp://%@:33333\n\n", *a));
        appendInfo(text::format(kit::localized("[current documentRoot]: %@\n\n"), DocumentDirectory::currentDocumentDirectory()));
        appendInfo(text::format(kit::localized("[current space]: %@\n\n"), usedSpaceAndfreeSpace()));
    } else {
        appendInfo(kit::localized("Wi-Fi: No Connection!\n"));
    }
    kit::dispatchMain([weak = kit::weak(this)] {
        if (auto self = weak.lock()) self->showInfoChange();
    });
}

std::string QuorivistaWifiViewController::usedSpaceAndfreeSpace() const {
    auto documents = kit::Paths::documents();
    double total = static_cast<double>(kit::FileManager::totalSpace(documents).value_or(0));
    double free = static_cast<double>(kit::FileManager::freeSpace(documents).value_or(0));
    const double gib = 1024.0 * 1024.0 * 1024.0;
    return text::format("%0.1fGB used / %0.1fGB available", (total - free) / gib, free / gib);
}

void QuorivistaWifiViewController::appendInfo(const std::string& s) { info += s; }

void QuorivistaWifiViewController::showInfoChange() {
    if (refreshPending) return;
    double now = std::chrono::duration<double>(kit::Clock::now().time_since_epoch()).count();
    double wait = lastRefresh + kRefreshInterval - now;
    if (wait <= 0) {
        refreshTextView();
        return;
    }
    refreshPending = true;
    kit::performAfterDelay(this, "showInfoChange", wait, [this] {
        refreshPending = false;
        refreshTextView();
    });
}

void QuorivistaWifiViewController::refreshTextView() {
    lastRefresh = std::chrono::duration<double>(kit::Clock::now().time_since_epoch()).count();
    if (!textView) return;
    if (shownInfo <= info.size() && textView->text().size() == shownInfo) textView->appendText(std::string_view(info).substr(shownInfo));
    else textView->setText(info);
    shownInfo = info.size();
}

void QuorivistaWifiViewController::showProgressAndPrecent(float fraction) {
    if (!uploadProgressView) return;
    uploadProgressView->setProgress(fraction);
    uPrecentLabel->setText(text::format("%d%%", static_cast<int>(fraction * 100)));
}

void QuorivistaWifiViewController::showUploadView(servers::UploadID upload, const std::string& fileName) {
    kit::dispatchMain([weak = kit::weak(this), upload, fileName] {
        auto self = weak.lock();
        if (!self || !self->uploadProgressView) return;
        // Uploads that were cut off since the last one began, and one that begins again.
        if (auto again = self->uploads.find(upload); again != self->uploads.end()) {
            self->cutOffUploads.push_back(again->second.name);
            self->uploads.erase(again);
        }
        for (const auto& name : std::exchange(self->cutOffUploads, {}))
            self->appendInfo(
                text::format("[upload info]: the uploading of %@ is stopped before it's completed!!!\n", name));
        self->uploads[upload] = {fileName};
        self->latestUpload = upload;
        self->uploadFileName = fileName;
        self->appendInfo(text::format("[upload info]: %@ uploading...\n", fileName));
        self->showInfoChange();
        self->showProgressAndPrecent(0);
    });
}

void QuorivistaWifiViewController::showUploadProgressViewUploadPrecent(servers::UploadID upload, const std::string&,
                                                                       float fraction) {
    kit::dispatchMain([weak = kit::weak(this), upload, fraction] {
        auto self = weak.lock();
        if (self && self->latestUpload == upload) self->showProgressAndPrecent(fraction);
    });
}

void QuorivistaWifiViewController::dismissUploadView(servers::UploadID upload, servers::UploadEnd end) {
    kit::dispatchMain([weak = kit::weak(this), upload, end] {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->uploads.find(upload);
        if (it == self->uploads.end()) return;
        auto name = it->second.name;
        self->uploads.erase(it);
        if (upload == self->latestUpload) self->uploadFileName.reset();
        switch (end) {
        case servers::UploadEnd::Complete:
            self->appendInfo(text::format("[upload info]: %@ upload complete\n", name));
            self->showInfoChange();
            break;
        case servers::UploadEnd::CutOff: self->cutOffUploads.push_back(name); break;
        case servers::UploadEnd::NoFile: break;
        }
    });
}
