#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/web/DownloadTableViewController.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/Value.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/WebView.h"

namespace kit {
class ActivityIndicatorView;
class BarButtonItem;
class MoviePlayerController;
struct Notification;
class Toolbar;
class View;
}  // namespace kit

// The web browser: an address field, a web view and a toolbar. Every navigation (links, forms,
// redirects, frames, back, forward, reload) is examined before the page may load: stream and
// share addresses and files the platform's player takes are refused and offered for playing,
// downloading or copying; other pages load, and a response that is no web page is offered once
// per address. Servers that ask for a login get one from a dialog, kept for the server and realm
// it was typed for while this screen lives. It keeps the history and opens the bookmarks, and
// makes a page the home page. A new one is made for each opening.
class WebViewController : public kit::ViewController,
                          public kit::WebViewDelegate,
                          public kit::ActionSheetDelegate,
                          public kit::TextFieldDelegate,
                          public kit::AlertViewDelegate {
public:
    WebViewController();
    ~WebViewController() override;
    std::string className() const override { return "WebViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) override;
    void didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }

    // Loading.
    void openURL(const kit::URL& url);
    void openRequest(const kit::URLRequest& request);

    // The toolbar.
    void backAction();
    void forwardAction();
    void refreshAction();
    void stopAction();
    void viewBookmark();
    void viewDownload();
    void shareAction();

    // What the sheets do.
    void openMovieView(const std::string& urlString);
    void playMovieAtURL(const kit::URL& url);
    void downloadFile(const std::string& urlString);
    void addBookmrak();
    void gotoDownloadFolder();
    void setAsHomepage();
    void openInDesktopBrowser();

    // May the web view load this address? False for the addresses handed elsewhere (a sheet
    // offers them).
    bool basicCheckWithURLString(const std::string& urlString);
    void PresentCredentialDialog();
    // Records the page shown in the history (while the browser is shown).
    void addHistory();
    void bookmarkDidselected(const kit::Notification& notification);
    void historyDidselected(const kit::Notification& notification);

    // The web view's reports.
    bool webViewShouldStartLoadWithRequestNavigationType(kit::WebView& webView, const kit::URLRequest& request,
                                                         kit::WebViewNavigationType type) override;
    void webViewDidStartLoad(kit::WebView& webView) override;
    void webViewDidFinishLoad(kit::WebView& webView) override;
    void webViewDidFailLoadWithError(kit::WebView& webView, const kit::Error& error) override;
    void webViewDidReceiveResponse(kit::WebView& webView, const kit::URLResponse& response, bool mainFrame) override;
    void webViewDidReceiveAuthenticationChallenge(kit::WebView& webView,
                                                  std::shared_ptr<kit::AuthenticationChallenge> challenge) override;

    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    bool textFieldShouldReturn(kit::TextField& textField) override;
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;
    void didPresentAlertView(kit::AlertView& alert) override;
    void alertViewWillDismissWithButtonIndex(kit::AlertView& alert, int buttonIndex) override;

    // An address as it is shown, copied and stored: without user name and password.
    static std::string shownURL(const std::string& urlString);
    // "\.(mp4|mov|m4v|m4r|m4a|mp3|aac)$" on the lower-cased part before "?".
    static bool isPlatformPlayable(const std::string& urlString);

    // A server that refuses the logins typed for it this many times in a row is not asked again
    // for that request: the page shows its refusal.
    static constexpr int kMaxLoginAttempts = 3;

    enum class CredentialState { NotAsked, Asking, Given };

    std::shared_ptr<kit::WebView> _webView;
    std::shared_ptr<kit::Toolbar> titleBar, _toolbar;
    std::shared_ptr<kit::TextField> URLTextField;
    std::shared_ptr<kit::BarButtonItem> _backButton, _forwardButton, _refreshButton, _stopButton, _actionButton,
        bookmarkButton, downloadButton, _activityItem;
    std::shared_ptr<kit::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<kit::ActionSheet> _actionSheet, downloadOrPlayActionSheet, navigationSheet;
    std::string actionSheetTag, actionURLString, youtubeURLString;
    // The "Content-Disposition" of the last response and the address it belongs to ("blank"
    // when it had none).
    std::string contentDispositionString = "blank", contentDispositionURL;
    std::string Username, Password;
    CredentialState credentialState = CredentialState::NotAsked;
    bool isUserAction = false;
    kit::Value historyArray;  // null while the browser is not shown
    std::shared_ptr<DownloadTableViewController> downloadTableViewController;
    std::shared_ptr<kit::AlertView> credentialAlert;
    std::shared_ptr<kit::MoviePlayerController> moviePlayer;

    // Logins given in the dialog, by the protection space they were asked for.
    std::map<kit::URLProtectionSpace, kit::URLCredential> givenCredentials;

private:
    void layoutViews();
    void updateBackForward();
    void showLoading(bool loading);
    std::shared_ptr<kit::ActionSheet> offerSheet(const std::string& urlString, const std::string& tag,
                                                 const std::vector<std::string>& buttons);
    void copyURL(const std::string& urlString);
    void queueDownload(const std::string& urlString, const std::optional<std::string>& disposition,
                       const std::optional<DownloadTableViewController::Login>& login);
    void credentialDialogClosed(std::optional<kit::URLCredential> credential, bool keep);
    void movieLeftFullscreen(const kit::Notification& notification);

    std::map<const kit::ActionSheet*, std::pair<std::string, std::string>> sheets;  // tag and address
    std::vector<std::shared_ptr<kit::AuthenticationChallenge>> waitingChallenges;
    std::optional<kit::URLProtectionSpace> askingFor;
    std::map<kit::URLProtectionSpace, int> refusedLogins;
    std::shared_ptr<kit::View> moviePlayerView;
    bool historyUnreadable = false;
};
