#include "app/web/WebViewController.h"

#include "app/player/QuorivistaMovieViewController.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/LocalLibrary.h"
#include "app/web/AddBookmarkViewController.h"
#include "app/web/BookmarkViewController.h"
#include "app/web/BrowserLists.h"
#include "app/web/ContentDisposition.h"
#include "app/web/DownloadTableViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/net/HTTPRemoteFiles.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Device.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Pasteboard.h"
#include "kit/ui/ProgressView.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/Toolbar.h"

namespace {

constexpr int kAddressFieldTag = 1111;
constexpr int kUserNameFieldTag = 2222;
constexpr int kRefreshTag = 3;
constexpr const char* kPreviousURLString = "previousURLString";
constexpr const char* kBookmarkDidselected = "bookmarkDidselected";
constexpr const char* kHistoryDidselected = "historyDidselected";
constexpr std::string_view kAppScheme = "quorivista://";

// Addresses the platform's players and the app take: offered for playing, never loaded.
constexpr const char* kStreamPrefixes[] = {"rtsp", "mms", "mmsh", "rtp", "udp", "quorivista", "smb", "nfs"};

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

std::optional<kit::URL> urlFromText(const std::string& text) {
    if (auto u = kit::URL::parse(text)) return u;
    return kit::URL::parse(kit::url::escapeURL(text));
}

std::string withoutTrailingBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Addresses

std::string WebViewController::shownURL(const std::string& urlString) {
    if (auto u = kit::URL::parse(urlString)) return u->withoutCredentials();
    return kit::url::redactCredentials(urlString);
}

bool WebViewController::isPlatformPlayable(const std::string& urlString) {
    return library::isQuickTimeSupport(kit::text::lowercaseASCII(urlString.substr(0, urlString.find('?'))));
}

// ---------------------------------------------------------------------------------------------
// Life cycle and layout

WebViewController::WebViewController() = default;

WebViewController::~WebViewController() {
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    for (auto& c : waitingChallenges) c->cancel();
    if (_webView) {
        _webView->setDelegate(nullptr);
        _webView->stopLoading();
    }
    if (moviePlayer) moviePlayer->stop();
}

void WebViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    isUserAction = false;
    defaults().setObject(kPreviousURLString, kit::Value(kPreviousURLString));
    auto& center = kit::NotificationCenter::defaultCenter();
    auto weakSelf = kit::weak(this);
    center.addObserver(this, kBookmarkDidselected, nullptr, [weakSelf](const kit::Notification& n) {
        if (auto self = weakSelf.lock()) self->bookmarkDidselected(n);
    });
    center.addObserver(this, kHistoryDidselected, nullptr, [weakSelf](const kit::Notification& n) {
        if (auto self = weakSelf.lock()) self->historyDidselected(n);
    });
    downloadTableViewController = DownloadTableViewController::sharedInstance();
    view()->setBackgroundColor(kit::Color::whiteColor());

    titleBar = std::make_shared<kit::Toolbar>();
    titleBar->setBarStyle(kit::BarStyle::Black);
    URLTextField = std::make_shared<kit::TextField>();
    URLTextField->setTag(kAddressFieldTag);
    URLTextField->setKeyboardType(kit::KeyboardType::URL);
    URLTextField->setReturnKeyType(kit::ReturnKeyType::Done);
    URLTextField->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
    URLTextField->setAutocorrectionType(kit::TextAutocorrectionType::No);
    URLTextField->setBorderStyle(kit::TextBorderStyle::RoundedRect);
    URLTextField->setTextAlignment(kit::TextAlignment::Left);
    URLTextField->setPlaceholder(kit::localized("URL"));
    URLTextField->setClearButtonMode(kit::TextFieldViewMode::WhileEditing);
    URLTextField->setDelegate(this);
    titleBar->addSubview(URLTextField);

    _webView = std::make_shared<kit::WebView>();
    _webView->setDelegate(this);
    _webView->setScalesPageToFit(true);
    _webView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);

    _toolbar = std::make_shared<kit::Toolbar>();
    _toolbar->setBarStyle(kit::BarStyle::Black);
    _toolbar->setTintColor(kit::Color::blackColor());
    _backButton = kit::BarButtonItem::withImage(kit::Image::imageNamed("backIcon.png"), kit::BarButtonItemStyle::Plain,
                                                this, &WebViewController::backAction);
    _backButton->setTag(2);
    _backButton->setEnabled(false);
    _forwardButton = kit::BarButtonItem::withImage(kit::Image::imageNamed("forwardIcon.png"),
                                                   kit::BarButtonItemStyle::Plain, this, &WebViewController::forwardAction);
    _forwardButton->setTag(1);
    _forwardButton->setEnabled(false);
    _refreshButton = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Refresh, this,
                                                        &WebViewController::refreshAction);
    _refreshButton->setTag(kRefreshTag);
    _stopButton = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Stop, this, &WebViewController::stopAction);
    _stopButton->setTag(kRefreshTag);
    bookmarkButton = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Bookmarks, this,
                                                        &WebViewController::viewBookmark);
    downloadButton = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Organize, this,
                                                        &WebViewController::viewDownload);
    _actionButton = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Action, this,
                                                       &WebViewController::shareAction);
    showLoading(false);

    activityIndicator = std::make_shared<kit::ActivityIndicatorView>(kit::ActivityIndicatorViewStyle::White);
    _activityItem = kit::BarButtonItem::withCustomView(activityIndicator);
}

void WebViewController::showLoading(bool loading) {
    auto flex = [] { return kit::BarButtonItem::flexibleSpace(); };
    _toolbar->setItems({_backButton, flex(), _forwardButton, flex(), loading ? _stopButton : _refreshButton, flex(),
                        bookmarkButton, flex(), downloadButton, flex(), _actionButton});
}

void WebViewController::layoutViews() {
    if (!isViewLoaded()) return;
    const kit::Rect b = view()->bounds();
    const double w = b.width(), h = b.height();
    const bool compact = !kit::isPad() && kit::isLandscape(interfaceOrientation());
    titleBar->setFrame({0, 0, w, 44});
    URLTextField->setFrame({10, 8, std::max(0.0, w - 20), 28});
    _webView->setFrame({0, 44, w, std::max(0.0, h - (compact ? 76 : 88))});
    const double barHeight = compact ? 32 : 44;
    _toolbar->setFrame({0, h - barHeight, w, barHeight});
}

void WebViewController::viewWillAppear(bool animated) {
    kit::ViewController::viewWillAppear(animated);
    // The history is read each time the browser is shown; it is created empty when missing.
    auto stored = web::readList(web::historyFile());
    if (!stored.exists) web::writeList(web::historyFile(), kit::Value::array());
    historyUnreadable = stored.unreadable;
    historyArray = stored.list;
    layoutViews();
}

void WebViewController::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    if (!titleBar->superview()) {
        view()->addSubview(_webView);
        view()->addSubview(titleBar);
        view()->addSubview(_toolbar);
    }
    layoutViews();
    if (!isUserAction) {
        const std::string home = defaults().stringForKey(settings::kCurrentURL).value_or("");
        URLTextField->setText(shownURL(home));
        if (auto url = urlFromText(home)) openURL(*url);
    } else {
        isUserAction = false;
    }
}

void WebViewController::viewWillDisappear(bool animated) {
    kit::ViewController::viewWillDisappear(animated);
    historyArray = kit::Value();
}

void WebViewController::viewWillLayoutSubviews() { layoutViews(); }

void WebViewController::willRotateToInterfaceOrientationDuration(kit::InterfaceOrientation o, double duration) {
    kit::ViewController::willRotateToInterfaceOrientationDuration(o, duration);
    if (_toolbar) _toolbar->setHidden(true);
}

void WebViewController::didRotateFromInterfaceOrientation(kit::InterfaceOrientation from) {
    kit::ViewController::didRotateFromInterfaceOrientation(from);
    layoutViews();
    if (_toolbar) _toolbar->setHidden(false);
}

// ---------------------------------------------------------------------------------------------
// Loading and the toolbar

void WebViewController::openURL(const kit::URL& url) {
    openRequest(kit::URLRequest::requestWithURL(url.absoluteString()));
}

void WebViewController::openRequest(const kit::URLRequest& request) { _webView->loadRequest(request); }

void WebViewController::backAction() { _webView->goBack(); }
void WebViewController::forwardAction() { _webView->goForward(); }
void WebViewController::refreshAction() { _webView->reload(); }
void WebViewController::stopAction() { _webView->stopLoading(); }

void WebViewController::updateBackForward() {
    _backButton->setEnabled(_webView->canGoBack());
    _forwardButton->setEnabled(_webView->canGoForward());
}

void WebViewController::viewBookmark() {
    isUserAction = true;
    auto list = std::make_shared<BookmarkViewController>();
    list->setWebViewController(this);
    auto nav = std::make_shared<kit::NavigationController>(list);
    nav->navigationBar()->setBarStyle(kit::BarStyle::Black);
    presentViewController(nav, true);
}

void WebViewController::viewDownload() {
    isUserAction = true;
    auto* nav = navigationController();
    if (!nav || downloadTableViewController->navigationController()) return;
    nav->pushViewController(downloadTableViewController, true);
}

void WebViewController::shareAction() {
    if (_actionSheet) _actionSheet->dismissWithClickedButtonIndexAnimated(_actionSheet->cancelButtonIndex(), false);
    actionSheetTag = "shareAction";
    _actionSheet = std::make_shared<kit::ActionSheet>(
        std::nullopt, this, kit::localized("Cancel"), std::nullopt,
        std::vector<std::string>{kit::localized("Open in Safari"), kit::localized("Add Bookmark"),
                                 kit::localized("Goto Download Folder"), kit::localized("Set as Home Page")});
    sheets[_actionSheet.get()] = {"shareAction", URLTextField->text()};
    if (kit::isPad())
        _actionSheet->showFromBarButtonItemAnimated(_actionButton.get(), true);
    else
        _actionSheet->showInView(view().get());
}

// ---------------------------------------------------------------------------------------------
// Examining navigations

bool WebViewController::webViewShouldStartLoadWithRequestNavigationType(kit::WebView&, const kit::URLRequest& request,
                                                                         kit::WebViewNavigationType) {
    updateBackForward();
    const std::string& u = request.url;
    if (u == "about:blank") return false;
    if (!basicCheckWithURLString(u)) return false;
    showLoading(true);
    addHistory();
    URLTextField->setText(shownURL(u));
    return true;
}

bool WebViewController::basicCheckWithURLString(const std::string& urlString) {
    youtubeURLString = urlString;
    actionURLString = urlString;
    const std::string k = kit::text::lowercaseASCII(urlString.substr(0, urlString.find('?')));
    for (const char* prefix : kStreamPrefixes) {
        if (!kit::text::hasPrefix(k, prefix)) continue;
        navigationSheet = offerSheet(urlString, "playOrCopyAction", {"Play", "Copy URL"});
        return false;
    }
    if (kit::text::hasPrefix(k, "http") && isPlatformPlayable(urlString)) {
        navigationSheet = offerSheet(urlString, "playByiPodOrDownloadOrCopy",
                                     {"Play", "Play by iPod Plugin", "Download", "Copy URL"});
        return false;
    }
    return true;
}

std::shared_ptr<kit::ActionSheet> WebViewController::offerSheet(const std::string& urlString, const std::string& tag,
                                                                const std::vector<std::string>& buttons) {
    std::vector<std::string> titles;
    for (const auto& b : buttons) titles.push_back(kit::localized(b));
    auto sheet = std::make_shared<kit::ActionSheet>(shownURL(urlString), this, kit::localized("Cancel"), std::nullopt,
                                                    titles);
    // The sheets of refused navigations are black; the one after a response keeps the default.
    if (tag != "downloadOrPlayOrCopy") sheet->setActionSheetStyle(kit::ActionSheetStyle::BlackTranslucent);
    actionSheetTag = tag;
    sheets[sheet.get()] = {tag, urlString};
    sheet->showInView(view().get());
    return sheet;
}

void WebViewController::webViewDidReceiveResponse(kit::WebView&, const kit::URLResponse& response, bool) {
    // The engine's own answer takes the place of a second request for the headers.
    contentDispositionURL = response.url;
    contentDispositionString = response.valueForHTTPHeaderField("Content-Disposition").value_or("blank");
    const std::string& type = response.mimeType;
    if (kit::text::hasPrefix(type, "text/html") || kit::text::hasPrefix(type, "text/vnd.wap.wml") ||
        kit::text::hasPrefix(type, "application/xhtml+xml"))
        return;
    // An error page is no file to fetch.
    if (response.statusCode < 200 || response.statusCode >= 300) return;
    const std::string shown = shownURL(response.url);
    if (defaults().stringForKey(kPreviousURLString) == shown) return;
    defaults().setObject(kPreviousURLString, kit::Value(shown));
    if (downloadOrPlayActionSheet) {
        auto old = std::move(downloadOrPlayActionSheet);
        sheets.erase(old.get());
        old->dismissWithClickedButtonIndexAnimated(old->cancelButtonIndex(), false);
    }
    actionURLString = response.url;
    downloadOrPlayActionSheet = offerSheet(response.url, "downloadOrPlayOrCopy", {"Download", "Play", "Copy URL"});
}

void WebViewController::actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) {
    auto found = sheets.find(&sheet);
    if (found == sheets.end()) return;
    const auto [tag, url] = found->second;
    sheets.erase(found);
    if (&sheet == downloadOrPlayActionSheet.get()) downloadOrPlayActionSheet.reset();
    actionURLString.clear();
    if (buttonIndex == sheet.cancelButtonIndex() || buttonIndex < 0) return;
    const std::string button = sheet.buttonTitleAtIndex(buttonIndex);
    auto is = [&](const char* text) { return button == kit::localized(text); };
    if (tag == "shareAction") {
        if (is("Open in Safari")) openInDesktopBrowser();
        else if (is("Add Bookmark")) addBookmrak();
        else if (is("Goto Download Folder")) gotoDownloadFolder();
        else if (is("Set as Home Page")) setAsHomepage();
        return;
    }
    if (is("Play")) {
        openMovieView(url);
    } else if (is("Play by iPod Plugin")) {
        if (auto u = urlFromText(url)) playMovieAtURL(*u);
    } else if (is("Download")) {
        downloadFile(url);
    } else if (is("Copy URL")) {
        copyURL(url);
    }
}

void WebViewController::copyURL(const std::string& urlString) {
    kit::Pasteboard::generalPasteboard().setString(shownURL(urlString));
}

// ---------------------------------------------------------------------------------------------
// Load progress

void WebViewController::webViewDidStartLoad(kit::WebView&) {
    setTitle(kit::localized("Loading..."));
    if (!navigationItem()->rightBarButtonItem()) navigationItem()->setRightBarButtonItem(_activityItem);
    activityIndicator->startAnimating();
    updateBackForward();
}

void WebViewController::webViewDidFinishLoad(kit::WebView& webView) {
    setTitle(webView.stringByEvaluatingJavaScriptFromString("document.title"));
    activityIndicator->stopAnimating();
    showLoading(false);
    if (!URLTextField->isEditing())
        URLTextField->setText(shownURL(webView.stringByEvaluatingJavaScriptFromString("document.URL")));
    updateBackForward();
}

void WebViewController::webViewDidFailLoadWithError(kit::WebView&, const kit::Error&) {
    // The page shown stays, and so does its title ("Loading..." would stay for good).
    setTitle(_webView->pageTitle());
    _backButton->setEnabled(_webView->canGoBack());
    activityIndicator->stopAnimating();
    showLoading(false);
}

// ---------------------------------------------------------------------------------------------
// The address field and the credentials dialog

bool WebViewController::textFieldShouldReturn(kit::TextField& field) {
    if (field.tag() == kAddressFieldTag) {
        std::string text = field.text();
        if (text.empty()) return false;
        field.resignFirstResponder();
        if (text.find("://") == std::string::npos) text = kit::text::format("http://%@", text);
        text = withoutTrailingBlanks(text);
        if (auto url = urlFromText(text)) openURL(*url);
        return true;
    }
    if (!credentialAlert) return true;
    if (&field == credentialAlert->textFieldAtIndex(0).get()) {
        credentialAlert->textFieldAtIndex(1)->becomeFirstResponder();
        return true;
    }
    if (&field == credentialAlert->textFieldAtIndex(1).get()) {
        // Return in the password field: used for this request only, nothing is kept.
        kit::URLCredential typed{credentialAlert->textFieldAtIndex(0)->text(), field.text()};
        auto alert = credentialAlert;
        alert->dismissWithClickedButtonIndexAnimated(alert->cancelButtonIndex(), true);
        credentialDialogClosed(typed, false);
        return true;
    }
    return true;
}

void WebViewController::webViewDidReceiveAuthenticationChallenge(
    kit::WebView&, std::shared_ptr<kit::AuthenticationChallenge> challenge) {
    const auto& space = challenge->protectionSpace();
    if (challenge->previousFailureCount() > 0) {
        // The server refused what was sent: it is not sent again, and the asking has an end.
        givenCredentials.erase(space);
        if (++refusedLogins[space] >= kMaxLoginAttempts) {
            refusedLogins.erase(space);
            challenge->cancel();
            return;
        }
    } else {
        refusedLogins.erase(space);
        if (auto given = givenCredentials.find(space); given != givenCredentials.end()) {
            challenge->useCredential(given->second);
            return;
        }
    }
    waitingChallenges.push_back(std::move(challenge));
    if (credentialState == CredentialState::Asking) return;
    askingFor = space;
    credentialState = CredentialState::Asking;
    PresentCredentialDialog();
}

void WebViewController::PresentCredentialDialog() {
    // The fields hold what was typed for this same server, never another's.
    std::string user, password;
    for (const auto& [space, credential] : givenCredentials)
        if (askingFor && space.sameServer(*askingFor)) {
            user = credential.user;
            password = credential.password;
        }
    credentialAlert = std::make_shared<kit::AlertView>("Username & Password:", std::nullopt, this, "Cancel",
                                                       std::vector<std::string>{"OK"});
    credentialAlert->setAlertViewStyle(kit::AlertViewStyle::LoginAndPasswordInput);
    auto name = credentialAlert->textFieldAtIndex(0);
    name->setPlaceholder(kit::localized("User Name"));
    name->setReturnKeyType(kit::ReturnKeyType::Next);
    name->setTag(kUserNameFieldTag);
    name->setText(user);
    name->setAutocorrectionType(kit::TextAutocorrectionType::No);
    name->setAutocapitalizationType(kit::TextAutocapitalizationType::None);
    name->setBackgroundColor(kit::Color::whiteColor());
    name->setDelegate(this);
    auto secret = credentialAlert->textFieldAtIndex(1);
    secret->setPlaceholder(kit::localized("Password"));
    secret->setText(password);
    secret->setTextAlignment(kit::TextAlignment::Left);
    secret->setSecureTextEntry(true);
    secret->setReturnKeyType(kit::ReturnKeyType::Done);
    secret->setBackgroundColor(kit::Color::whiteColor());
    secret->setDelegate(this);
    credentialAlert->show();
}

void WebViewController::didPresentAlertView(kit::AlertView& alert) {
    if (&alert != credentialAlert.get()) return;
    kit::performAfterDelayGuarded(lifeToken(), this, "focusUserName", 0.1, [this] {
        if (credentialAlert) credentialAlert->textFieldAtIndex(0)->becomeFirstResponder();
    });
}

void WebViewController::alertViewWillDismissWithButtonIndex(kit::AlertView& alert, int) {
    if (&alert != credentialAlert.get()) return;
    alert.textFieldAtIndex(0)->resignFirstResponder();
    alert.textFieldAtIndex(1)->resignFirstResponder();
}

void WebViewController::alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) {
    if (&alert != credentialAlert.get()) return;
    if (buttonIndex == alert.cancelButtonIndex()) {
        credentialDialogClosed(std::nullopt, false);
        return;
    }
    credentialDialogClosed(kit::URLCredential{alert.textFieldAtIndex(0)->text(), alert.textFieldAtIndex(1)->text()}, true);
}

// The dialog's answer goes to the challenges of the space it was asked for; challenges of other
// spaces that came meanwhile are taken up again (given logins, or the next dialog).
void WebViewController::credentialDialogClosed(std::optional<kit::URLCredential> credential, bool keep) {
    credentialAlert.reset();
    kit::cancelPreviousPerformRequests(this, "focusUserName");
    const auto space = askingFor;
    askingFor.reset();
    if (credential && keep) {
        Username = credential->user;
        Password = credential->password;
        credentialState = CredentialState::Given;
        if (space) givenCredentials[*space] = *credential;
    } else {
        credentialState = CredentialState::NotAsked;
        Username.clear();
        Password.clear();
    }
    auto waiting = std::move(waitingChallenges);
    waitingChallenges.clear();
    std::vector<std::shared_ptr<kit::AuthenticationChallenge>> others;
    for (auto& c : waiting) {
        if (space && c->protectionSpace() == *space) {
            if (credential)
                c->useCredential(*credential);
            else
                c->cancel();
        } else {
            others.push_back(std::move(c));
        }
    }
    for (auto& c : others)
        if (_webView) webViewDidReceiveAuthenticationChallenge(*_webView, std::move(c));
}

// ---------------------------------------------------------------------------------------------
// What the sheets do

void WebViewController::openMovieView(const std::string& urlString) {
    std::string text = urlString;
    if (kit::text::hasPrefix(text, kAppScheme)) text = text.substr(kAppScheme.size());
    auto url = urlFromText(text);
    auto* nav = navigationController();
    if (!url || !nav) return;
    auto player = std::make_shared<QuorivistaMovieViewController>();
    player->setUrl(*url);
    player->setFilePath(std::nullopt);
    player->setIsBrowserFile(true);
    nav->pushViewController(player, true);
}

void WebViewController::playMovieAtURL(const kit::URL& url) {
    if (moviePlayer) moviePlayer->stop();
    moviePlayer = kit::MoviePlayerController::initWithContentURL(url);
    moviePlayer->setAllowsAirPlay(true);
    moviePlayer->setScalingMode(defaults().stringForKey(settings::kIPodFullscreenSwitch) == "YES"
                                    ? kit::MovieScalingMode::AspectFill
                                    : kit::MovieScalingMode::AspectFit);
    moviePlayer->setFullscreenAnimated(true, true);
    auto weakSelf = kit::weak(this);
    kit::NotificationCenter::defaultCenter().addObserver(
        this, std::string(kit::MoviePlayerDidExitFullscreenNotification), moviePlayer.get(),
        [weakSelf](const kit::Notification& n) {
            if (auto self = weakSelf.lock()) self->movieLeftFullscreen(n);
        });
    moviePlayerView = library::attachMovieView(*moviePlayer, *view());
    moviePlayer->setRepeatMode(defaults().stringForKey(settings::kLoopIndex) == "One" ? kit::MovieRepeatMode::One
                                                                                      : kit::MovieRepeatMode::None);
    moviePlayer->play();
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void WebViewController::movieLeftFullscreen(const kit::Notification& notification) {
    kit::NotificationCenter::defaultCenter().removeObserver(this, kit::MoviePlayerDidExitFullscreenNotification,
                                                            notification.object);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, true);
    if (moviePlayerView) moviePlayerView->removeFromSuperview();
    moviePlayerView.reset();
    if (moviePlayer && moviePlayer.get() == notification.object) {
        moviePlayer->stop();
        moviePlayer.reset();
    }
}

void WebViewController::downloadFile(const std::string& urlString) {
    // The header's name belongs to the address it came with; any other takes its own name.
    std::optional<std::string> disposition;
    if (contentDispositionURL == urlString && contentDispositionString != "blank") disposition = contentDispositionString;
    // A login typed in this browser goes along only to the server it was typed for.
    std::optional<DownloadTableViewController::Login> login;
    if (auto server = kit::URLProtectionSpace::serverOf(urlString))
        for (const auto& [space, credential] : givenCredentials)
            if (space.sameServer(*server)) login = DownloadTableViewController::Login{credential.user, credential.password};
    // WebKit hands on header bytes that are not UTF-8 (a Latin-1 name) as U+FFFD: the name is then
    // read from the server's own answer, off the main loop.
    if (disposition && web::hasLostBytes(*disposition)) {
        kit::Thread::background("qv-web-name", [weakSelf = kit::weak(this), urlString, login] {
            kit::net::HTTPRemoteFiles::Options options;
            if (login) {
                options.user = login->user;
                options.password = login->password;
            }
            kit::net::HTTPRemoteFiles files(std::move(options));
            kit::net::RemoteError error;
            auto probe = files.probe(urlString, error);
            std::optional<std::string> header = probe ? probe->contentDisposition : std::nullopt;
            kit::dispatchMain([weakSelf, urlString, login, header] {
                if (auto self = weakSelf.lock()) self->queueDownload(urlString, header, login);
            });
        });
        return;
    }
    queueDownload(urlString, disposition, login);
}

void WebViewController::queueDownload(const std::string& urlString, const std::optional<std::string>& disposition,
                                      const std::optional<DownloadTableViewController::Login>& login) {
    DownloadTableViewController::queueDownload(urlString, web::downloadFileName(urlString, disposition), login);
}

void WebViewController::addBookmrak() {
    isUserAction = true;
    auto form = std::make_shared<AddBookmarkViewController>(kit::TableViewStyle::Grouped);
    form->setBookmarkTitle(_webView->stringByEvaluatingJavaScriptFromString("document.title"));
    form->setBookmarkURL(shownURL(_webView->stringByEvaluatingJavaScriptFromString("document.URL")));
    presentViewController(std::make_shared<kit::NavigationController>(form), true);
}

void WebViewController::gotoDownloadFolder() { downloadTableViewController->gotoDownloadFolder(); }

void WebViewController::setAsHomepage() {
    defaults().setObject(settings::kHomePageOpt, kit::Value("1"));
    defaults().setObject(settings::kCurrentURL, kit::Value(URLTextField->text()));
}

void WebViewController::openInDesktopBrowser() {
    // Only web pages leave for the desktop's browser, handed over directly (never a shell).
    const std::string text = URLTextField->text();
    const std::string lower = kit::text::lowercaseASCII(text);
    if (!kit::text::hasPrefix(lower, "http://") && !kit::text::hasPrefix(lower, "https://")) return;
    auto url = kit::URL::parse(text);
    if (!url) return;
    kit::Application::sharedApplication().openURL(url->withoutCredentials());
}

// ---------------------------------------------------------------------------------------------
// History and bookmarks

void WebViewController::addHistory() {
    // Only while the browser is shown; a history file that cannot be read is left as it is.
    if (!historyArray.isArray() || historyUnreadable) return;
    const std::string title = _webView->pageTitle();
    const std::string url = _webView->currentURL();
    if (title.empty() || url.empty()) return;
    web::recordHistory(historyArray, title, shownURL(url));
    web::writeList(web::historyFile(), historyArray);
}

void WebViewController::bookmarkDidselected(const kit::Notification& notification) {
    const std::string url = withoutTrailingBlanks(notification.userInfo["userInfo"].toText().value_or(""));
    URLTextField->setText(url);
    if (auto u = urlFromText(url)) openURL(*u);
}

void WebViewController::historyDidselected(const kit::Notification& notification) {
    const std::string url = notification.userInfo["userInfo"].toText().value_or("");
    URLTextField->setText(url);
    if (auto u = urlFromText(url)) openURL(*u);
}
