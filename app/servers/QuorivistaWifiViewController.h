#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/servers/UploadProgressObserver.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Label;
class ProgressView;
class TextView;
struct Notification;
namespace net {
class HTTPServer;
}
}  // namespace kit
class FtpServer;
class MediaServerCocoaTestController;

// The Wi-Fi transfer screen: while it is shown it runs the upload page, the FTP server and the
// UPnP media server over the media root, on the Wi-Fi interface's private IPv4 address only, and
// shows their addresses, the space used and free, and a log of uploads with a progress bar.
class QuorivistaWifiViewController : public kit::ViewController, public servers::UploadProgressObserver {
public:
    // The ports the servers ask for; tests may let the system pick free ones instead.
    struct ServerPorts {
        std::uint16_t http = 0;  // 0: 11111, or the next free port of the HTTP server's rule
        std::uint16_t ftp = 21000;
        std::uint16_t upnp = 33333;
    };

    static std::shared_ptr<QuorivistaWifiViewController> sharedInstance();
    static void setServerPorts(const ServerPorts& ports);

    QuorivistaWifiViewController();
    ~QuorivistaWifiViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }

    // The upload connections' calls; from any thread.
    void showUploadView(const std::string& fileName) override;
    void showUploadProgressViewUploadPrecent(const std::string& text, float fraction) override;
    void dismissUploadView() override;

    std::string usedSpaceAndfreeSpace() const;
    bool iSLocalIPPrivate() const;
    void displayInfoUpdate(const kit::Notification& notification);
    void showInfoChange();
    void showProgressAndPrecent(float fraction);

    // What the screen shows and runs (tests).
    const std::string& infoText() const { return info; }
    kit::TextView* textViewForTesting() const { return textView.get(); }
    kit::ProgressView* progressViewForTesting() const { return uploadProgressView.get(); }
    kit::Label* percentLabelForTesting() const { return uPrecentLabel.get(); }
    kit::net::HTTPServer* httpServerForTesting() const { return httpServer.get(); }
    FtpServer* ftpServerForTesting() const { return theServer.get(); }
    MediaServerCocoaTestController* upnpServerForTesting() const { return upnpServer.get(); }

private:
    void appendInfo(const std::string& text);
    void applyColorScheme();

    std::unique_ptr<FtpServer> theServer;
    std::unique_ptr<kit::net::HTTPServer> httpServer;
    std::unique_ptr<MediaServerCocoaTestController> upnpServer;
    std::map<std::string, std::string> addresses;
    std::shared_ptr<kit::ProgressView> uploadProgressView;
    std::optional<std::string> uploadFileName;
    std::string info;
    std::shared_ptr<kit::TextView> textView;
    std::shared_ptr<kit::Label> uPrecentLabel;
};
