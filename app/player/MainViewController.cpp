#include "app/player/MainViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/player/AudioMetadata.h"
#include "app/player/ToolbarTimeItems.h"
#include "app/player/BookmarkTable.h"
#include "app/player/OutlineLabel.h"
#include "app/player/ParseFile.h"
#include "app/player/PlayQueue.h"
#include "app/player/QuorivistaMovieViewController.h"
#include "app/player/ResumeTable.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/QuorivistaAppDelegate.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/AudioSession.h"
#include "kit/media/NowPlaying.h"
#include "kit/media/PlayerItem.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toast.h"
#include "kit/ui/Toolbar.h"

using namespace playercontrols;

namespace {

// Where the next file shown resumes, as a fraction of its duration; read at each appearance.
float gResumeFraction = 0;

constexpr double kPi = 3.14159265358979323846;
constexpr int kInfoButtonTag = 111;
constexpr double kMoveLock = 1.0;        // next and previous rest this long after a move
constexpr double kHandOffDelay = 0.5;    // a rejected file goes to the engine player after this
constexpr double kMaximumTick = 0.1;     // the tick keeps subtitle cues within this of their time
constexpr std::uintmax_t kReadSubtitlesAtOnceBytes = 256 * 1024;  // larger files are read off the main loop

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
std::optional<std::string> setting(std::string_view key) { return defaults().stringForKey(key); }
bool subtitlesOff() { return setting(settings::kSubtitleIndex).value_or("") == "Subtitle Off"; }
kit::Application& app() { return kit::Application::sharedApplication(); }
kit::InterfaceOrientation currentOrientation() { return app().statusBarOrientation(); }
bool systemSeven() { return kit::Device::currentDevice().systemVersionAtLeast("7.0"); }

// 1 for a 375-point-wide phone, 2 for a 414-point one, else 0.
int phoneType() {
    auto b = kit::Screen::mainScreen()->bounds();
    double w = std::min(b.width(), b.height());
    return w == 375 ? 1 : w == 414 ? 2 : 0;
}

std::string clockText(double seconds, bool withHours) {
    const long long total = seconds > 0 && std::isfinite(seconds) ? static_cast<long long>(seconds) : 0;
    if (withHours) return kit::text::format("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return kit::text::format("%02lld:%02lld", total / 60 % 60, total % 60);
}

// The open popup window of the second players: one slot for the process.
std::weak_ptr<OvelPopupWindow> gPopupWindow;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hand-over and life cycle

MainViewController::MainViewController() {
    interfaceName = kit::isPad() ? "AVPlayer_iPad" : "AVPlayer_iPhone";
    remoteCtrl = false;
}

MainViewController::~MainViewController() {
    kit::cancelPreviousPerformRequests(this);
    cancelHUDCalls();
    if (isViewLoaded()) OvelPopupWindow::closeOpenPopupIn(gPopupWindow, *view());
    if (enabledButtonTimer) enabledButtonTimer->invalidate();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (myPlayerViewController && myPlayerViewController->player && mTimeObserver)
        myPlayerViewController->player->removeTimeObserver(mTimeObserver);
    if (receivingRemoteControl) app().endReceivingRemoteControlEvents();
}

float MainViewController::resumeFraction() { return gResumeFraction; }
void MainViewController::setResumeFraction(float f) { gResumeFraction = f; }

void MainViewController::loadView() { buildInterface(); }

// What the interface file holds: the movie view under everything, the top toolbar (Done,
// elapsed time, position slider, remaining time, fill), the control panel (previous,
// play/pause, next; the volume is the system's), the phones' two time labels over the toolbar,
// and the scrubbing panel.
void MainViewController::buildInterface() {
    const bool pad = kit::isPad();
    const kit::Rect screen = kit::Screen::mainScreen()->bounds();
    const double W = screen.width(), H = screen.height();
    auto root = std::make_shared<kit::View>(kit::Rect{0, 0, W, H});
    root->setBackgroundColor(kit::Color::blackColor());
    root->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    root->setAutoresizesSubviews(true);

    movieView = std::make_shared<kit::View>(root->bounds());
    movieView->setBackgroundColor(kit::Color::blackColor());
    movieView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    movieView->setAutoresizesSubviews(true);
    movieView->setMultipleTouchEnabled(true);
    root->addSubview(movieView);

    topView = std::make_shared<kit::Toolbar>(kit::Rect{0, 20, W, 44});
    topView->setBarStyle(kit::BarStyle::BlackTranslucent);
    topView->setTranslucent(true);
    topView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleBottomMargin);
    doneButton = kit::BarButtonItem::withTitle(kit::localized("Done"), kit::BarButtonItemStyle::Bordered, this,
                                               &MainViewController::dismiss);
    currentTimeLabel = makeTimeItem(pad ? 90 : 55);
    remainingTimeLabel = makeTimeItem(pad ? 90 : 55);
    const double sliderWidth = pad ? W - 330 : 135;
    positionSlider = std::make_shared<ScrubbingSlider>(kit::Rect{0, 6, sliderWidth, 31});
    positionSlider->addTarget(this, &MainViewController::beginScrubbing, kit::ControlEventTouchDown);
    positionSlider->addTarget(this, &MainViewController::scrub, kit::ControlEventValueChanged);
    positionSlider->addTarget(this, &MainViewController::positionSliderTouchDrag,
                              kit::ControlEventTouchDragInside | kit::ControlEventTouchDragOutside);
    positionSlider->addTarget(this, &MainViewController::endScrubbing,
                              kit::ControlEventTouchUpInside | kit::ControlEventTouchUpOutside |
                                  kit::ControlEventTouchCancel);
    positionLabel = kit::BarButtonItem::withCustomView(positionSlider);
    positionLabel->setWidth(sliderWidth);
    fullscreenButton = kit::BarButtonItem::withImage(kit::Image::imageNamed("fullscreen.png"),
                                                     kit::BarButtonItemStyle::Plain, this,
                                                     &MainViewController::toggleFullscreenNormalscreen);
    topView->setItems({doneButton, currentTimeLabel, positionLabel, remainingTimeLabel, fullscreenButton});
    root->addSubview(topView);

    nowTimeLabel = makeLabel({50, 22, 75, 44}, kit::Font::fontWithNameSize(kLCDFont, 16));
    remainTimeLabel = makeLabel({355, 22, 75, 44}, kit::Font::fontWithNameSize(kLCDFont, 16));
    for (auto& l : {nowTimeLabel, remainTimeLabel}) {
        l->setText(kNoTime);
        l->setHidden(pad);  // tablets show the times in the toolbar
        root->addSubview(l);
    }

    const kit::Size panel = pad ? kit::Size{300, 70} : kit::Size{240, 60};
    HUDView = std::make_shared<kit::View>(kit::Rect{(W - panel.width) / 2, H - panel.height - 20, panel.width, panel.height});
    HUDView->setBackgroundColor(kit::Color::colorWithWhiteAlpha(0, 0.6));
    HUDView->setCornerRadius(8);
    HUDView->setAutoresizingMask(kit::ViewAutoresizingFlexibleLeftMargin | kit::ViewAutoresizingFlexibleRightMargin |
                                 kit::ViewAutoresizingFlexibleTopMargin);
    const double third = panel.width / 3;
    auto button = [&](const char* image, double x) {
        auto b = std::make_shared<kit::Button>(kit::Rect{x + (third - 44) / 2, (panel.height - 44) / 2, 44, 44});
        b->setImage(kit::Image::imageNamed(image));
        b->setShowsTouchWhenHighlighted(true);
        HUDView->addSubview(b);
        return b;
    };
    previousButton = button("Previous.png", 0);
    playPauseButton = button(pad ? "Play~ipad.png" : "Play.png", third);
    nextButton = button("Next.png", 2 * third);
    previousButton->addTarget(this, &MainViewController::goPrevious, kit::ControlEventTouchUpInside);
    nextButton->addTarget(this, &MainViewController::goNext, kit::ControlEventTouchUpInside);
    playPauseButton->addTarget(this, &MainViewController::togglePlayOrPause, kit::ControlEventTouchUpInside);
    root->addSubview(HUDView);

    scrubbingView = std::make_shared<kit::View>(kit::Rect{0, 64, W, 44});
    scrubbingView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth);
    scrubbingSpeed = makeLabel({0, 0, W, 22}, kit::Font::boldSystemFontOfSize(12));
    scrubbingHelp = makeLabel({0, 22, W, 22}, kit::Font::systemFontOfSize(12));
    for (auto& l : {scrubbingSpeed, scrubbingHelp}) {
        l->setTextAlignment(kit::TextAlignment::Center);
        scrubbingView->addSubview(l);
    }
    scrubbingView->setHidden(true);
    root->addSubview(scrubbingView);

    setView(root);
}

void MainViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    auto nav = navigationController();
    if (nav) nav->setNavigationBarHidden(true, false);
    if (systemSeven()) {
        app().setStatusBarStyle(kit::StatusBarStyle::LightContent);
        setNeedsStatusBarAppearanceUpdate();
    }
    if (kit::Device::currentDevice().systemVersionAtLeast("6.0") && settings::isOn(settings::kLandscapeLockSwitch))
        layoutForLandscapeLock();

    filenameView = makeLabel(kit::isPad() ? kit::Rect{0, 64, 748, 22} : kit::Rect{0, 64, 300, 22},
                             kit::Font::boldSystemFontOfSize(12));
    view()->addSubview(filenameView);
    if (nav) nav->setToolbarHidden(true, false);
    interrupted = false;

    auto jump = [](std::string_view key) {
        if (auto v = setting(key)) return *v;
        defaults().setObject(key, kit::Value("60"));
        return std::string("60");
    };
    MediaJumpForwardLength = jump(settings::kFastForward);
    MediaJumpRewindLength = jump(settings::kFastRewind);

    // The gestures of the movie view and their quick actions.
    addGestureRecognizers(*movieView);

    hudVisibility = true;
    enableGesturesOrNot = true;
    positionSlider->setValue(0);

    myPlayerViewController = std::make_shared<VideoPlayerViewController>();
    myPlayerViewController->setDelegate(this);
    auto playerView = myPlayerViewController->view();
    playerView->setFrame(movieView->bounds());
    playerView->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
    movieView->addSubview(playerView);

    buildLabelsAndTable();

    if (filePathValue) {
        filename = kit::text::lastPathComponent(*filePathValue);
        filenameView->setText(filename);
        if (allMediaList.empty()) {
            allMediaList.reserve(200);
            getAllMediaFiles(kit::text::deletingLastPathComponent(*filePathValue));
        }
        auto it = std::find(allMediaList.begin(), allMediaList.end(), *filePathValue);
        currentCount = it == allMediaList.end() ? kNotFound : it - allMediaList.begin();
    }

    const auto bold = kit::Font::boldSystemFontOfSize(12);
    titleView = makeLabel({0, 84, 300, 22}, bold);
    albumNameView = makeLabel({0, 104, 300, 22}, bold);
    artistView = makeLabel({0, 124, 300, 22}, bold);
    for (auto& l : {titleView, albumNameView, artistView}) view()->addSubview(l);
    observeDeviceDatabase();
}

// The view turned so that the player shows in landscape however the device is held.
void MainViewController::layoutForLandscapeLock() {
    const kit::Rect screen = kit::Screen::mainScreen()->bounds();
    const double longer = std::max(screen.width(), screen.height());
    const double shorter = std::min(screen.width(), screen.height());
    double angle = 0;
    switch (currentOrientation()) {
    case kit::InterfaceOrientation::Portrait: angle = -kPi / 2; break;
    case kit::InterfaceOrientation::PortraitUpsideDown: angle = kPi / 2; break;
    case kit::InterfaceOrientation::LandscapeRight: angle = kPi; break;
    default: break;
    }
    auto v = view();
    v->setTransform(kit::AffineTransform::identity());
    v->setBounds({0, 0, longer, shorter});
    v->setCenter({screen.midX(), screen.midY()});
    v->setTransform(kit::AffineTransform::makeRotation(angle));
    app().setStatusBarOrientation(kit::InterfaceOrientation::LandscapeLeft);
}

void MainViewController::buildLabelsAndTable() {
    const bool pad = kit::isPad();
    const bool landscape = kit::isLandscape(currentOrientation());
    kit::Rect table, track;
    if (pad) {
        table = landscape ? kit::Rect{0, 85, 300, 478} : kit::Rect{0, 85, 300, 734};
        track = landscape ? kit::Rect{584, 80, 400, 40} : kit::Rect{348, 80, 400, 40};
    } else {
        table = landscape ? kit::Rect{0, 85, 240, 132} : kit::Rect{0, 85, 160, 282};
        track = landscape ? kit::Rect{210, 80, 250, 40} : kit::Rect{30, 80, 250, 40};
    }
    TrackInfoView = makeLabel(track, kit::Font::systemFontOfSize(pad ? 24 : 18));
    TrackInfoView->setTextAlignment(kit::TextAlignment::Center);
    TrackInfoView->setAlpha(0);
    view()->addSubview(TrackInfoView);

    showTableView = std::make_shared<kit::TableView>(table, kit::TableViewStyle::Plain);
    showTableView->setDataSource(this);
    showTableView->setDelegate(this);
    showTableView->setBackgroundColor(kit::Color::clearColor());
    showTableView->setSeparatorColor(kit::Color::darkGrayColor());
    auto inset = showTableView->contentInset();
    inset.bottom = 10;
    showTableView->setContentInset(inset);
}

void MainViewController::viewWillAppear(bool animated) {
    kit::ViewController::viewWillAppear(animated);
    srtFileArray.clear();
    srtFileArray.reserve(10);
    srtTrack.clear();
    srtTrack.reserve(4);
    app().setStatusBarStyle(kit::StatusBarStyle::LightContent, false);
    setWantsFullScreenLayout(true);
    gResumeFraction = 0;
    enabledPreviousOrNextButton();
    fullscreenButton->setImage(kit::Image::imageNamed("fullscreen.png"));
    showList.clear();

    // A playlist handed over plays its first entry when that names a file beside it; a long
    // one does so once it has been read.
    if (filePathValue && kit::text::hasSuffixCaseInsensitive(*filePathValue, ".m3u")) {
        filename = kit::text::lastPathComponent(*filePathValue);
        setFileLabel(filename);
        documentPath = kit::text::deletingLastPathComponent(*filePathValue);
        playlistLoader.load(kit::URL::fileURL(*filePathValue), playqueue::kM3U, documentPath, "",
                            [this](std::vector<ParseInfo> entries) {
                                showList = std::move(entries);
                                if (!showList.empty()) {
                                    selectedPlayListRow = 0;
                                    if (playqueue::hasScheme(showList.front().origURL))
                                        filePathValue = documentPath + "/" +
                                                        kit::text::lastPathComponent(showList.front().origURL);
                                    addPlayListTable();
                                }
                                startHandedOverFile();
                            });
    } else {
        if (filePathValue) {
            filename = kit::text::lastPathComponent(*filePathValue);
            setFileLabel(filename);
        }
        startHandedOverFile();
    }

    positionSlider->setValue(0);
    setTimeTexts(kNoTime, kNoTime);
    const kit::Rect screen = kit::Screen::mainScreen()->bounds();
    const double shorter = std::min(screen.width(), screen.height()), longer = std::max(screen.width(), screen.height());
    const bool landscape = kit::isLandscape(currentOrientation());
    const kit::Rect whole{0, 0, landscape ? longer : shorter, landscape ? shorter : longer};
    if (!settings::isOn(settings::kLandscapeLockSwitch)) {
        for (const auto& v : {view(), myPlayerViewController->view()}) {
            v->setTransform(kit::AffineTransform::identity());
            v->setBounds(whole);
        }
        view()->setCenter({screen.midX(), screen.midY()});
    }

    buildToolBox();
    if (kit::Device::currentDevice().systemVersionAtLeast("6.0")) makeCastPanel();
    makeUpnpPanel();
    const bool hasPath = filePathValue.has_value();
    TrackInfoView->setHidden(!hasPath);
    leftToolView->setHidden(!hasPath);

    if (!observingEnd) {
        kit::NotificationCenter::defaultCenter().addObserver(
            this, std::string(kit::PlayerItemDidPlayToEndTimeNotification), nullptr,
            [weak = kit::WeakRef<MainViewController>(this)](const kit::Notification& n) {
                if (auto* self = weak.get()) self->playerItemDidReachEnd(n);
            });
        observingEnd = true;
    }

    HUDDisappearTimeLength = readHUDDisappearTime();
    scheduleAutoHide();
    if (kit::isPad()) positionSlider->setScrubbingSpeedChangePositions({0, 100, 200, 300});
    layoutTimeLabels();

    scrubbingView->setHidden(true);
    scrubbingHelp->setText(kit::localized("PLAYBACK_SCRUB_HELP"));
}

// The file handed over (or the first entry of its playlist): where it was left off, then playing.
void MainViewController::startHandedOverFile() {
    startPlayingWhereLeftOff = setting(settings::kStartPlaying).value_or("") == "Where Left Off";
    if (startPlayingWhereLeftOff && filePathValue) {
        filename = kit::text::lastPathComponent(*filePathValue);
        setFileLabel(filename);
        if (auto key = resumeKey())
            gResumeFraction = isNetworkAddress(*filePathValue) ? ResumeTable::fractionToResume(*key)
                                                                : ResumeTable::fractionToResumeMovingLegacy(*key);
    }

    if (filePathValue) {
        auto it = std::find(allMediaList.begin(), allMediaList.end(), *filePathValue);
        currentCount = it == allMediaList.end() ? kNotFound : it - allMediaList.begin();
        openCurrentPath();
    }
}

void MainViewController::setFileLabel(const std::string& text) {
    if (filenameView) filenameView->setText(text);
}

// The file's URL, or, for an address typed in the URL entry, that address.
kit::URL MainViewController::locationOf(const std::string& path) {
    if (isNetworkAddress(path))
        if (auto u = playqueue::urlFromText(path)) return *u;
    return kit::URL::fileURL(path);
}

bool MainViewController::isNetworkAddress(std::string_view path) { return path.find("://") != std::string_view::npos; }

void MainViewController::openCurrentPath() {
    if (!filePathValue) return;
    const kit::URL location = locationOf(*filePathValue);
    myPlayerViewController->setURL(location);
    if (AudioMetadata::isAudioURL(location.absoluteString())) getMetadataForAudio(location);
}

// The tool box at the lower right: the popup window's button over the bookmark button.
void MainViewController::buildToolBox() {
    if (!leftToolView) {
        leftToolView = std::make_shared<kit::View>(kit::Rect{0, 0, 44, 80});
        leftToolView->setCornerRadius(8);
        leftToolView->setClipsToBounds(true);
        leftToolView->setAutoresizingMask(kit::ViewAutoresizingFlexibleLeftMargin | kit::ViewAutoresizingFlexibleTopMargin);
        auto background = std::make_shared<kit::ImageView>(kit::Image::imageNamed("ipad_info.png"));
        background->setFrame(leftToolView->bounds());
        leftToolView->addSubview(background);
        sleepButton = kit::Button::buttonWithType(kit::ButtonType::InfoLight);
        sleepButton->setFrame({0, 0, 40, 40});
        sleepButton->setCenter({22, 20});
        sleepButton->setTag(kInfoButtonTag);
        sleepButton->setAutoresizingMask(kit::ViewAutoresizingFlexibleTopMargin | kit::ViewAutoresizingFlexibleBottomMargin);
        sleepButton->addTarget(this, &MainViewController::sleepTimerButtonPressed, kit::ControlEventTouchUpInside);
        leftToolView->addSubview(sleepButton);
        bookmarkButton = std::make_shared<kit::Button>(kit::Rect{0, 40, 44, 40});
        bookmarkButton->setImage(kit::Image::imageNamed(systemSeven() ? "bookmark_new.png" : "bookmark.png"));
        bookmarkButton->addTarget(this, &MainViewController::addBookmarkButtonPressed, kit::ControlEventTouchUpInside);
        leftToolView->addSubview(bookmarkButton);
        view()->addSubview(leftToolView);
    }
    const auto b = view()->bounds();
    if (kit::isPad())
        leftToolView->setCenter({b.width() - 100 - 22, b.height() - 140 - 40});
    else
        leftToolView->setCenter({b.width() - 20 - 22, b.height() - 95 - 40});
}

// The time labels by device, phone width and orientation.
void MainViewController::layoutTimeLabels() {
    auto lcd = [](double size) { return kit::Font::fontWithNameSize(kLCDFont, size); };
    if (kit::isPad()) {
        setItemFontSize(currentTimeLabel, 18);
        setItemFontSize(remainingTimeLabel, 18);
        return;
    }
    if (itemCopy.empty()) itemCopy = topView->items();
    const int type = phoneType();
    if (kit::isPortrait(currentOrientation())) {
        auto items = topView->items();
        if (items.size() == 5) {
            items.erase(items.begin() + 1);
            topView->setItems(items);
        }
        setItemWidth(remainingTimeLabel, 45);
        nowTimeLabel->setTextColor(kit::Color::clearColor());
        remainTimeLabel->setFont(lcd(12));
        setItemWidth(positionLabel, type == 1 ? 190 : type == 2 ? 229 : 135);
        remainTimeLabel->setFrame({type == 1 ? 265.0 : type == 2 ? 304.0 : 210.0, 22, 55, 44});
        setItemFontSize(remainingTimeLabel, 13);
        positionLabel->setEnabled(true);
        return;
    }
    topView->setItems(itemCopy);
    if (view()->bounds().width() > 480) {
        setItemWidth(remainingTimeLabel, 55);
        setItemWidth(currentTimeLabel, 55);
        nowTimeLabel->setFrame({systemSeven() ? 53.0 : 60.0, 22, 75, 44});
        setItemWidth(positionLabel, type == 1 ? 395 : type == 2 ? 464 : 305);
        remainTimeLabel->setFrame({type == 1 ? 525.0 : type == 2 ? 594.0 : 435.0, 22, 75, 44});
        if (type == 1 || type == 2) nowTimeLabel->setFrame({60, 22, 75, 44});
    } else {
        setItemWidth(positionLabel, 225);
        nowTimeLabel->setFrame({systemSeven() ? 47.0 : 55.0, 22, 75, 44});
        remainTimeLabel->setFrame({350, 22, 75, 44});
        setItemWidth(remainingTimeLabel, 55);
        setItemWidth(currentTimeLabel, 50);
    }
    positionLabel->setEnabled(true);
    remainTimeLabel->setFont(lcd(16));
    nowTimeLabel->setFont(lcd(16));
    setItemFontSize(remainingTimeLabel, 17);
    setItemFontSize(currentTimeLabel, 17);
}

void MainViewController::viewDidAppear(bool animated) {
    kit::ViewController::viewDidAppear(animated);
    if (!receivingRemoteControl) {
        app().beginReceivingRemoteControlEvents();
        receivingRemoteControl = true;
    }
    becomeFirstResponder();
    for (auto& l : {titleView, albumNameView, artistView}) l->setText(" ");
}

void MainViewController::viewWillDisappear(bool animated) {
    kit::ViewController::viewWillDisappear(animated);
    playlistLoader.cancel();
    endCasting();
    app().setIdleTimerDisabled(false);
    if (showTableView->superview()) showTableView->removeFromSuperview();
    if (enabledButtonTimer) {
        enabledButtonTimer->invalidate();
        enabledButtonTimer.reset();
    }
    isFullscreen = 0;
    releaseTVOut();
    removePlayerTimeObserver();
    srtFileArray.clear();
    srtTrack.clear();
    cues = srt::CueTrack();
    subtitleReader.cancel();
    if (srtLabel) srtLabel->setText("");
    ++searchGeneration;  // an answer still under way is not shown any more
    storeResumeFraction();

    kit::cancelPreviousPerformRequests(this);
    cancelHUDCalls();
    kit::NotificationCenter::defaultCenter().removeObserver(this, kit::PlayerItemDidPlayToEndTimeNotification);
    observingEnd = false;
    if (auto player = myPlayerViewController->player) player->pause();
}

void MainViewController::viewDidDisappear(bool animated) {
    kit::ViewController::viewDidDisappear(animated);
    if (!settings::isOn(settings::kSubtitleDelaySet)) defaults().setObject(settings::kSubtitleDelay, kit::Value("0"));
    if (receivingRemoteControl) {
        app().endReceivingRemoteControlEvents();
        receivingRemoteControl = false;
    }
    resignFirstResponder();
}

void MainViewController::viewDidUnload() { removePlayerTimeObserver(); }

unsigned MainViewController::supportedInterfaceOrientations() { return kit::InterfaceOrientationMaskAll; }

bool MainViewController::shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation o) {
    if (settings::isOn(settings::kLandscapeLockSwitch)) return kit::isLandscape(o);
    return true;
}

void MainViewController::dismiss() {
    if (auto player = myPlayerViewController ? myPlayerViewController->player : nullptr) player->pause();
    removePlayerTimeObserver();
    if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
        nav->popViewControllerAnimated(true);
}

void MainViewController::scheduleCall(const std::string& key, double seconds, std::function<void()> fn) {
    kit::performAfterDelayGuarded(lifeToken(), this, key, seconds, std::move(fn));
}

// ---------------------------------------------------------------------------------------------
// Resume and bookmarks

std::optional<std::string> MainViewController::resumeKey() const {
    if (!filePathValue || filePathValue->empty()) return std::nullopt;
    if (isNetworkAddress(*filePathValue)) return ResumeTable::keyForURL(*filePathValue);
    return kit::text::lastPathComponent(*filePathValue);
}

std::optional<std::string> MainViewController::bookmarkKey() const {
    if (!filePathValue || filePathValue->empty()) return std::nullopt;
    if (isNetworkAddress(*filePathValue)) return ResumeTable::keyForURL(*filePathValue);
    return *filePathValue;
}

// An item without a finite duration (a live stream) has no fraction to store.
void MainViewController::storeResumeFraction() {
    if (!startPlayingWhereLeftOff || filename.empty()) return;
    auto key = resumeKey();
    auto player = myPlayerViewController ? myPlayerViewController->player : nullptr;
    if (!key || !player || !player->currentItem() || !(durationTime > 0) || !std::isfinite(durationTime)) return;
    const double t = player->currentTime().seconds();
    if (!std::isfinite(t)) return;
    ResumeTable::store(*key, static_cast<float>(std::clamp(t / durationTime, 0.0, 1.0)));
}

void MainViewController::addBookmarkButtonPressed() {
    auto key = bookmarkKey();
    auto player = myPlayerViewController->player;
    if (!key || !player) return;
    const double seconds = player->currentTime().seconds();
    BookmarkTable::add(*key, std::llround((std::isfinite(seconds) ? seconds : 0) * 1000));
    scheduleCall("showBookmarkToast", 0.5, [] { kit::Toast::showText(kit::localized("Added to Bookmark")); });
}

void MainViewController::playMovieUseBookmark(std::int64_t milliseconds) {
    if (auto player = myPlayerViewController->player) player->seekToTime(kit::MediaTime::make(milliseconds / 1000, 1));
}

// ---------------------------------------------------------------------------------------------
// The media side's reports

void MainViewController::setAVPlayerDuration(double seconds) {
    durationTime = seconds;
    scheduleCall("initScrubberTimer", 0.2, [this] { initScrubberTimer(); });
}

void MainViewController::setIsPlaying(bool p) {
    isPlaying = p;
    playPauseButton->setImage(kit::Image::imageNamed(kit::isPad() ? "Pause~ipad.png" : "Pause.png"));
}

void MainViewController::removePlayerTimeObserver() {
    auto player = myPlayerViewController ? myPlayerViewController->player : nullptr;
    if (mTimeObserver && player) player->removeTimeObserver(mTimeObserver);
    mTimeObserver.reset();
}

void MainViewController::playInAnotherPlayerDelay() {
    lockMoves();
    scheduleCall("playInAnotherPlayer", kHandOffDelay, [this] { playInAnotherPlayer(); });
}

void MainViewController::playInAnotherPlayerToHandleError() { playInAnotherPlayerDelay(); }

void MainViewController::playerItemDidReachEnd(const kit::Notification& n) {
    // Only this screen's item: another player's end is not ours to act on.
    if (!myPlayerViewController->playerItem || n.object != myPlayerViewController->playerItem.get()) return;
    if (!filePathValue) {
        dismiss();
        return;
    }
    if (!settings::isOn(settings::kSubtitleDelaySet)) defaults().setObject(settings::kSubtitleDelay, kit::Value("0"));
    const std::string loop = setting(settings::kLoopIndex).value_or("");
    if (loop == "One") {
        auto player = myPlayerViewController->player;
        player->seekToTime(kit::MediaTime::zero());
        player->play();
    } else if (loop == "Once") {
        if (currentCount + 1 >= static_cast<std::int64_t>(allMediaList.size())) {
            if (startPlayingWhereLeftOff) {
                kit::Value table = defaults().dictionaryForKey(settings::kRememberTimeDict);
                if (table.isDictionary() && resumeKey()) {
                    table.erase(*resumeKey());
                    defaults().setObject(settings::kRememberTimeDict, std::move(table));
                    defaults().synchronize();
                }
            }
        } else {
            goNext();
        }
    } else if (loop == "All") {
        goNext();
    } else {
        dismiss();
    }
}

// ---------------------------------------------------------------------------------------------
// The tick

kit::MediaTime MainViewController::playerItemDuration() const {
    auto player = myPlayerViewController ? myPlayerViewController->player : nullptr;
    auto item = player ? player->currentItem() : nullptr;
    if (!item || item->status() != kit::PlayerItem::Status::ReadyToPlay) return kit::MediaTime::invalid();
    return player->currentTime();
}

// Half a slider point's worth of the item, at least 1 ms; at most 0.1 s, so that the subtitle
// cues keep time, also far into a file where the slider's measure would be seconds.
double MainViewController::scrubberInterval() const {
    const double s = playerItemDuration().seconds();
    double interval = 0.1;
    if (std::isfinite(s)) {
        const double width = positionSlider->bounds().width();
        interval = width > 0 ? 0.5 * s / width : 0;
    }
    if (interval <= 0) interval = 0.001;
    return std::min(interval, kMaximumTick);
}

void MainViewController::initScrubberTimer() {
    auto player = myPlayerViewController->player;
    if (!player) return;
    app().setIdleTimerDisabled(true);
    if (filePathValue && !subtitlesOff()) srtCollection();
    startTVOut();
    if (gResumeFraction > 0 && !isNextOrPrevious && std::isfinite(durationTime) && durationTime > 0)
        player->seekToTime(kit::MediaTime::make(static_cast<std::int64_t>(durationTime * gResumeFraction), 1));
    isNextOrPrevious = false;

    // One observer at a time: a tick started for an earlier item (or twice for this one) goes.
    removePlayerTimeObserver();
    mTimeObserver = player->addPeriodicTimeObserverForIntervalQueueUsingBlock(
        kit::MediaTime::makeWithSeconds(scrubberInterval(), 1000000000), nullptr,
        [weak = kit::WeakRef<MainViewController>(this)](kit::MediaTime) {
            if (auto* self = weak.get()) self->syncScrubber();
        });
}

void MainViewController::startTVOut() {
    const auto index = setting(settings::kTVOutIndex).value_or("");
    if (index != "Turn on once" && index != "Turn on always") return;
    tvOutManager.reset();
    tvOutManager = TVOutManager::init();
    auto playerView = myPlayerViewController->view();
    if (!tvOutManager) {
        tvOutView.reset();
        playerView->setFrame(movieView->bounds());
        movieView->addSubview(playerView);
        return;
    }
    tvOutView = tvOutManager->startTVOut();
    if (!tvOutView) {
        auto alert = std::make_shared<kit::AlertView>(std::string(), std::nullopt, nullptr, "ok");
        alert->show();
        return;
    }
    playerView->setFrame(tvOutView->bounds());
    tvOutView->addSubview(playerView);
    // The subtitles go with the picture.
    if (srtLabel) tvOutView->addSubview(srtLabel);
}

void MainViewController::releaseTVOut() {
    if (!tvOutManager) return;
    auto playerView = myPlayerViewController->view();
    playerView->setFrame(movieView->bounds());
    movieView->addSubview(playerView);
    if (srtLabel) view()->addSubview(srtLabel);
    tvOutView.reset();
    tvOutManager.reset();
}

void MainViewController::syncScrubber() {
    const kit::MediaTime position = playerItemDuration();
    if (!position.isValid()) {
        positionSlider->setMinimumValue(0);
        return;
    }
    auto player = myPlayerViewController->player;
    const double t = player->currentTime().seconds();
    if (position.isNumeric() && position.seconds() != 0 && durationTime > 0 && std::isfinite(durationTime)) {
        const float min = positionSlider->minimumValue(), max = positionSlider->maximumValue();
        positionSlider->setValue(static_cast<float>(min + (max - min) * t / durationTime));
    }
    showSubtitleAtTime(t);
    if (std::isfinite(durationTime)) {
        auto [elapsed, remaining] = timeTexts(t, durationTime);
        setTimeTexts(elapsed, remaining);
    }
    // In the background the desktop's now-playing controls show what plays.
    if (app().applicationState() == kit::ApplicationState::Background) {
        auto text = [](const std::shared_ptr<kit::Label>& l) {
            std::string value = l ? l->text() : std::string();
            return value == " " ? std::string() : value;
        };
        kit::NowPlaying::shared().setMetadata(
            {text(filenameView), text(albumNameView), text(artistView), std::isfinite(durationTime) ? durationTime : -1});
        kit::NowPlaying::shared().setPlaybackStatus(isPlaying ? "Playing" : "Paused");
    }
}

std::pair<std::string, std::string> MainViewController::timeTexts(double elapsed, double duration) {
    const double remaining = std::max(0.0, duration - elapsed);
    const bool longRemaining = remaining >= 3600;
    // An elapsed time of an hour or more keeps its hours, also when less than an hour remains.
    return {clockText(elapsed, longRemaining || elapsed >= 3600), clockText(remaining, longRemaining)};
}

void MainViewController::setTimeTexts(const std::string& elapsed, const std::string& remaining) {
    if (kit::isPad()) {
        setItemText(currentTimeLabel, elapsed);
        setItemText(remainingTimeLabel, remaining);
        return;
    }
    nowTimeLabel->setText(elapsed);
    remainTimeLabel->setText(kit::isPortrait(currentOrientation()) ? elapsed : remaining);
}

// ---------------------------------------------------------------------------------------------
// Subtitles

void MainViewController::srtCollection() {
    if (!filePathValue) return;
    const std::uint64_t search = ++searchGeneration;
    const std::string path = *filePathValue;
    std::vector<std::string> folders{DocumentDirectory::sharedRoot(), DocumentDirectory::privateRoot(),
                                     DocumentDirectory::olderPrivateFolder()};
    kit::Thread::background("qv-srt-search", [weak = kit::weak(this), search, path, folders = std::move(folders)] {
        auto found = srt::allSRTFiles(folders);
        auto candidates = srt::candidatesFor(path, found);
        kit::dispatchMain([weak, search, found = std::move(found), candidates = std::move(candidates)]() mutable {
            if (auto self = weak.lock()) self->showChosenCandidate(search, std::move(found), std::move(candidates));
        });
    });
}

// The search's answer, on the main thread: shown only while it is the answer for the file on
// screen.
void MainViewController::showChosenCandidate(std::uint64_t search, std::vector<std::string> found,
                                             std::vector<std::string> candidates) {
    if (search != searchGeneration) return;
    srtFileArray = std::move(found);
    srtTrack = std::move(candidates);
    auto chosen = srt::chosenCandidate(setting(settings::kSubtitleIndex).value_or("Default"), srtTrack.size());
    if (!chosen) return;
    j = static_cast<int>(*chosen);
    srtShow(srtTrack[*chosen]);
}

void MainViewController::removeSubtitleLabel() {
    if (srtLabel) srtLabel->removeFromSuperview();
    srtLabel.reset();
}

void MainViewController::srtShow(const std::string& path) {
    if (subtitlesOff()) return;
    removeSubtitleLabel();
    const kit::Rect movie = movieView->frame();
    srtLabel = std::make_shared<OutlineLabel>(kit::Rect{40, movie.height() - 80, movie.width() - 80, 60});
    srtLabel->setDrawOutline(srt::drawsOutline(setting(settings::kOutlineColorIndex)));
    srtLabel->setFont(srt::subtitleFont(setting(settings::kSubtitleFont), setting(settings::kSubtitleFontSize)));
    srtLabel->setNumberOfLines(0);
    srtLabel->setLineBreakMode(kit::LineBreakMode::WordWrap);
    srtLabel->setTextAlignment(kit::TextAlignment::Center);
    srtLabel->setTextColor(srtLabel->customTextColor());
    srtLabel->setText(" ");
    srtLabel->setBackgroundColor(kit::Color::clearColor());
    (tvOutView ? tvOutView : view())->addSubview(srtLabel);

    // A large file is decoded and parsed off the main loop; its cues show once they are read.
    cues = srt::CueTrack();
    shownSubtitle.reset();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    subtitleReader.run<srt::CueTrack>(
        ec || size <= kReadSubtitlesAtOnceBytes,
        [path, encoding = setting(settings::kSRTEncode).value_or("Default")] {
            auto text = srt::decodeSubtitleFile(path, encoding);
            return srt::CueTrack(text ? srt::parseString(*text) : std::vector<srt::Cue>{});
        },
        [this](srt::CueTrack track) { cues = std::move(track); });
}

void MainViewController::openSubtitle(const std::string& path) {
    if (!subtitlesOff()) srtShow(path);
}

void MainViewController::delaySPU(std::int64_t tenths) { subtitleDelay = static_cast<double>(tenths) * 0.1; }

void MainViewController::showSubtitleAtTime(double t) {
    if (!srtLabel || cues.empty()) return;
    // A positive delay shows each cue later: the cue of t - delay is the one due now.
    const std::string text = cues.textAt(t - subtitleDelay);
    const kit::Rect container = tvOutView ? tvOutView->frame() : movieView->frame();
    // The tick runs many times a second: the label is measured and placed only when what it
    // shows changes (its cues, the label itself, the room it has, or its text was emptied).
    if (shownSubtitle && shownSubtitle->cueText == text && shownSubtitle->label == srtLabel.get() &&
        shownSubtitle->container == container.size && srtLabel->text() == shownSubtitle->labelText)
        return;
    const std::string shown = text.empty() ? std::string() : srt::displayText(text);
    shownSubtitle = ShownSubtitle{text, shown, srtLabel.get(), container.size};
    if (shown.empty()) {
        srtLabel->setText("");
        return;
    }
    const double width = container.width() - 80;
    const double height = std::min(srtLabel->font().sizeOfText(shown, width).height, tvOutView ? 400.0 : 300.0);
    srtLabel->setFrame({40, container.height() - height - 20, width, height + 10});
    srtLabel->setText(shown);
}

// ---------------------------------------------------------------------------------------------
// Play queue

bool MainViewController::isQuickTimeSupport(std::string_view pathOrURL) {
    return QuorivistaMovieViewController::isQuickTimeSupport(pathOrURL);
}

void MainViewController::getAllMediaFiles(const std::string& folder) { playqueue::appendMediaFiles(folder, allMediaList); }

void MainViewController::getShowList(const kit::URL& playlistURL) {
    showList.clear();
    if (auto text = playqueue::readPlaylistText(playlistURL)) showList = ParseFile().ParseM3U(*text);
}

void MainViewController::addPlayListTable() {
    view()->addSubview(showTableView);
    showTableView->reloadData();
    if (selectedPlayListRow >= 0 && selectedPlayListRow < static_cast<int>(showList.size()))
        showTableView->selectRowAtIndexPath(kit::IndexPath{0, selectedPlayListRow}, true,
                                            kit::TableViewScrollPosition::Middle);
}

void MainViewController::goNext() {
    kit::cancelPreviousPerformRequests(this);
    if (settings::isOn(settings::kShuffleSwitch)) playqueue::shuffle(allMediaList);
    if (srtLabel) srtLabel->setText("");
    if (allMediaList.empty()) return;  // nothing to move to (a typed address, a handed HLS file)
    ++currentCount;
    if (currentCount >= static_cast<std::int64_t>(allMediaList.size()) || currentCount < 0) currentCount = 0;
    playAnotherMovie();
    for (auto& l : {titleView, albumNameView, artistView}) l->setText(" ");
}

void MainViewController::goPrevious() {
    kit::cancelPreviousPerformRequests(this);
    if (settings::isOn(settings::kShuffleSwitch)) playqueue::shuffle(allMediaList);
    if (srtLabel) srtLabel->setText("");
    if (allMediaList.empty()) return;
    currentCount = currentCount <= 0 ? static_cast<std::int64_t>(allMediaList.size()) - 1 : currentCount - 1;
    playAnotherMovie();
    for (auto& l : {titleView, albumNameView, artistView}) l->setText(" ");
}

void MainViewController::lockMoves() {
    nextButton->setEnabled(false);
    previousButton->setEnabled(false);
    if (enabledButtonTimer) enabledButtonTimer->invalidate();
    enabledButtonTimer = kit::Timer::scheduled(kMoveLock, false, [weak = kit::WeakRef<MainViewController>(this)](kit::Timer&) {
        if (auto* self = weak.get()) self->enabledPreviousOrNextButton();
    });
}

void MainViewController::enabledPreviousOrNextButton() {
    if (enabledButtonTimer) {
        enabledButtonTimer->invalidate();
        enabledButtonTimer.reset();
    }
    nextButton->setEnabled(true);
    previousButton->setEnabled(true);
}

void MainViewController::playAnotherMovie() {
    // The old file's subtitles go with it; the new file's search brings its own.
    if (srtLabel) srtLabel->setText("");
    removeSubtitleLabel();
    cues = srt::CueTrack();
    subtitleReader.cancel();
    ++searchGeneration;
    lockMoves();
    if (currentCount < 0 || currentCount >= static_cast<std::int64_t>(allMediaList.size())) return;
    const std::string next = allMediaList[static_cast<std::size_t>(currentCount)];
    if (!isQuickTimeSupport(next)) {
        replaceWithEnginePlayer(next, /*fromQueue=*/true);
        return;
    }
    filePathValue = next;
    filename = kit::text::lastPathComponent(next);
    isNextOrPrevious = true;
    setFileLabel(filename);
    myPlayerViewController->setURL(kit::URL::fileURL(next));
    if (AudioMetadata::isAudioURL(next)) getMetadataForAudio(kit::URL::fileURL(next));
    castNewItem(kit::URL::fileURL(next).absoluteString());
}

void MainViewController::playInAnotherPlayer() {
    if (currentCount >= 0 && currentCount < static_cast<std::int64_t>(allMediaList.size()))
        filePathValue = allMediaList[static_cast<std::size_t>(currentCount)];
    // A file that is not in the queue (a handed HLS file, a typed address) goes over itself.
    if (filePathValue) replaceWithEnginePlayer(*filePathValue, /*fromQueue=*/false);
}

// This screen leaves and the engine player takes the file: moved to (with the queue, no resume)
// or handed over (it builds its own queue and may resume).
void MainViewController::replaceWithEnginePlayer(const std::string& path, bool fromQueue) {
    auto nav = navigationController();
    if (!nav) return;
    auto self = kit::shared(this);  // alive until the move is done
    if (auto player = myPlayerViewController->player) player->pause();
    auto engine = std::make_shared<QuorivistaMovieViewController>();
    if (isNetworkAddress(path)) {
        engine->setUrl(playqueue::urlFromText(path));
    } else {
        engine->setUrl(kit::URL::fileURL(path));
        engine->setFilePath(path);
    }
    if (fromQueue) {
        engine->setIsNextOrPrevious(true);
        engine->setAllMediaList(allMediaList);
    }
    engine->setCastDisplay(isCasting());
    if (isCasting()) engine->setSelectedDevice(selectedDevice);
    engine->setSelectedUpnpDevice(selectedUpnpDevice);
    nav->popViewControllerAnimated(false);
    nav->pushViewController(engine, true);
}

// ---------------------------------------------------------------------------------------------
// Hooks: the quick actions, the popup window


// ---------------------------------------------------------------------------------------------
// The in-player play list

int MainViewController::tableViewNumberOfRowsInSection(kit::TableView&, int) { return static_cast<int>(showList.size()); }

std::shared_ptr<kit::TableViewCell> MainViewController::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                      kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("MyIdentifier");
    if (!cell) cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Value1, "MyIdentifier");
    const ParseInfo& entry = showList.at(static_cast<std::size_t>(ip.row));
    std::string text = entry.Title;
    if (kit::text::characterCount(text) < 2) {
        text = entry.origURL;
        if (!playqueue::hasScheme(text)) text = kit::text::lastPathComponent(text);
    }
    cell->textLabel()->setText(text);
    cell->textLabel()->setFont(kit::Font::systemFontOfSize(12));
    cell->textLabel()->setTextColor(kit::Color::whiteColor());
    cell->setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// ---------------------------------------------------------------------------------------------
// HUD, transport and scrubbing

void MainViewController::setHudVisibility(bool visible) {
    std::vector<std::shared_ptr<kit::View>> views{HUDView,        topView,      nowTimeLabel, remainTimeLabel,
                                                  showTableView, filenameView, leftToolView};
    for (auto& panel : castPanels()) views.push_back(panel);
    fadeHUD(visible, views, {"MainViewControllerHUDFadeInAnimation", "MainViewControllerHUDFadeOutAnimation", nullptr},
            gPopupWindow, *view());
}

double MainViewController::castStartTime() {
    auto player = myPlayerViewController->player;
    return player ? player->currentTime().seconds() : 0;
}

void MainViewController::pauseLocal() {
    auto player = myPlayerViewController->player;
    if (!player || !isPlaying) return;
    player->pause();
    playPauseButton->setImage(kit::Image::imageNamed(kit::isPad() ? "Play~ipad.png" : "Play.png"));
    isPlaying = false;
}

void MainViewController::toggleFullscreenNormalscreen() {
    rearmAutoHide([this] {
        fullscreenButton->setImage(kit::Image::imageNamed(isFullscreen == 1 ? "fullscreen.png" : "normalscreen.png"));
        const bool wasFull = isFullscreen == 1;
        isFullscreen = wasFull ? 0 : 1;
        if (auto v = myPlayerViewController->playerView)
            v->setVideoFillMode(wasFull ? kit::PlayerLayer::VideoGravity::ResizeAspect
                                        : kit::PlayerLayer::VideoGravity::ResizeAspectFill);
        view()->layoutIfNeeded();
    });
}

void MainViewController::togglePlayOrPause() {
    rearmAutoHide([this] {
        auto player = myPlayerViewController->player;
        if (!player) return;
        const bool pad = kit::isPad();
        if (isPlaying) {
            player->pause();
            playPauseButton->setImage(kit::Image::imageNamed(pad ? "Play~ipad.png" : "Play.png"));
            isPlaying = false;
        } else {
            player->play();
            playPauseButton->setImage(kit::Image::imageNamed(pad ? "Pause~ipad.png" : "Pause.png"));
            isPlaying = true;
        }
        mirrorOnCastDevice(castStartTime(), isPlaying);
    });
}

void MainViewController::beginScrubbing() {
    if (auto player = myPlayerViewController->player) {
        mRestoreAfterScrubbingRate = player->rate();
        player->setRate(0);
    }
    removePlayerTimeObserver();
    scrubbingView->setHidden(false);
    filenameView->setHidden(true);
    updateScrubLabel();
    sizeScrubLabels(*scrubbingSpeed, *scrubbingHelp);
}

void MainViewController::scrub(kit::Slider* slider) {
    if (!slider || !playerItemDuration().isValid()) return;
    if (srtLabel) srtLabel->setText("");
    if (!std::isfinite(durationTime)) return;
    const float min = slider->minimumValue(), max = slider->maximumValue();
    if (max <= min) return;
    const double t = durationTime * (slider->value() - min) / (max - min);
    auto [elapsed, remaining] = timeTexts(t, durationTime);
    setTimeTexts(elapsed, remaining);
    myPlayerViewController->player->seekToTime(kit::MediaTime::makeWithSeconds(t, 1000000000));
}

void MainViewController::positionSliderTouchDrag() { updateScrubLabel(); }

void MainViewController::endScrubbing() {
    rearmAutoHide([this] {
        auto player = myPlayerViewController->player;
        if (!mTimeObserver) {
            // An item not ready yet keeps the panel and the stopped rate.
            if (!playerItemDuration().isValid() || !player) return;
            if (std::isfinite(durationTime))
                mTimeObserver = player->addPeriodicTimeObserverForIntervalQueueUsingBlock(
                    kit::MediaTime::makeWithSeconds(0.0001, 1000000000), nullptr,
                    [weak = kit::WeakRef<MainViewController>(this)](kit::MediaTime) {
                        if (auto* self = weak.get()) self->syncScrubber();
                    });
        }
        if (mRestoreAfterScrubbingRate != 0 && player) {
            player->setRate(mRestoreAfterScrubbingRate);
            mRestoreAfterScrubbingRate = 0;
        }
        scrubbingView->setHidden(true);
        filenameView->setHidden(false);
    });
}

void MainViewController::updateScrubLabel() {
    rearmAutoHide([this] {
        scrubbingSpeed->setText(kit::localized(scrubSpeedKey(positionSlider->scrubbingSpeed())));
        mirrorOnCastDevice(castStartTime());
    });
}

// ---------------------------------------------------------------------------------------------
// Quick actions: jumps clamp to the item, the subtitle files cycle with an off step; the
// platform player has no tracks or channels to switch.

void MainViewController::jumpTo(double seconds) {
    if (auto player = myPlayerViewController->player)
        player->seekToTime(kit::MediaTime::make(static_cast<std::int64_t>(seconds), 1));
}

void MainViewController::goForward() {
    auto player = myPlayerViewController->player;
    if (!player) return;
    const double n = static_cast<double>(kit::Value(MediaJumpForwardLength).toInteger());
    const double c = player->currentTime().seconds(), d = durationTime;
    jumpTo(d - 1 >= c + n ? c + n : d - 1);
    updateTrackInfo(jumpMessage("Fast Forward", MediaJumpForwardLength));
    mirrorOnCastDevice(c + n);
}

void MainViewController::goBackward() {
    auto player = myPlayerViewController->player;
    if (!player) return;
    const double n = static_cast<double>(kit::Value(MediaJumpRewindLength).toInteger());
    const double c = player->currentTime().seconds();
    jumpTo(c - n > 0 ? c - n : 0);
    updateTrackInfo(jumpMessage("Fast Rewind", MediaJumpRewindLength));
    mirrorOnCastDevice(c - n);
}

void MainViewController::SwitchAudioTrackRewind() { updateTrackInfo("Audio " + kit::localized("Default")); }
void MainViewController::SwitchAudioTrackForward() { updateTrackInfo("Audio " + kit::localized("Default")); }

void MainViewController::SwitchAudioChannelsRewind() {
    updateTrackInfo(kit::text::format("%@:", kit::localized("Audio Channels")) + kit::localized("Default"));
}
void MainViewController::SwitchAudioChannelsForward() { SwitchAudioChannelsRewind(); }

void MainViewController::switchSubtitle(bool forward) {
    const int count = static_cast<int>(srtTrack.size());
    if (count == 0) {
        updateTrackInfo(std::string("No Subtitle"));
        return;
    }
    auto turnOff = [this] {
        cues = srt::CueTrack();
        subtitleReader.cancel();
        if (srtLabel) srtLabel->setText("");
        updateTrackInfo(std::string("Subtitle Disable"));
    };
    if (forward) {
        if (j == count - 1) {
            j = count;
            turnOff();
            return;
        }
        j = (j >= 0 && j < count) ? j + 1 : 0;
    } else {
        if (j == 0) {
            j = -1;
            turnOff();
            return;
        }
        j = j == -1 || j > count ? count - 1 : j - 1;
    }
    srtShow(srtTrack[static_cast<std::size_t>(j)]);
    updateTrackInfo(kit::text::format("Subtitle Track %i", j + 1));
}

void MainViewController::SwitchSubtitleRewind() { switchSubtitle(false); }
void MainViewController::SwitchSubtitleForward() { switchSubtitle(true); }

// ---------------------------------------------------------------------------------------------
// Remote control, interruptions and the popup window

void MainViewController::remoteControlReceivedWithEvent(const kit::Event& event) {
    if (event.type == kit::EventType::RemoteControl) remoteCommand(event.subtype);
}

void MainViewController::beginInterruption() {
    interrupted = true;
    if (auto player = myPlayerViewController->player) player->pause();
}

void MainViewController::endInterruptionWithFlags(unsigned) {
    activatePlaybackSession();
    if (!interrupted) return;
    interrupted = false;
    auto player = myPlayerViewController->player;
    if (!player) return;
    player->play();
    if (std::isfinite(durationTime)) jumpTo(durationTime * positionSlider->value());
}

std::shared_ptr<OvelPopupWindow> MainViewController::openPopupWindow() {
    auto popup = gPopupWindow.lock();
    return popup && popup->isOpen() ? popup : nullptr;
}

void MainViewController::sleepTimerButtonPressed() {
    const bool iso = filePathValue && (kit::text::hasSuffix(*filePathValue, ".iso") ||
                                       kit::text::hasSuffix(*filePathValue, ".ISO"));
    defaults().setObject(settings::kISOFile, kit::Value(iso ? "YES" : "NO"));
    defaults().synchronize();
    if (OvelPopupWindow::closeOpenPopupIn(gPopupWindow, *view())) {
        gPopupWindow.reset();
        return;
    }
    // The popup shows the list for this player (subtitles, their delay, bookmarks).
    defaults().setObject(settings::kHardwareDecodeSubtitle, kit::Value("Hardware Decode"));
    defaults().synchronize();
    cancelHUDCalls();
    auto popup = OvelPopupWindow::initWithSuperviewWithControllerWithFilePath(
        *view(), QuorivistaAppDelegate::sharedDelegate(), filePathValue);
    popup->setDelegate(this);
    popup->setBookmarkDelegate(this);
    gPopupWindow = popup;
}

// ---------------------------------------------------------------------------------------------
// Audio metadata and the in-player play list

MainViewController::ArtworkPlace MainViewController::artworkPlace() {
    return {isViewLoaded() ? view().get() : nullptr, movieView.get(), titleView, albumNameView, artistView};
}

void MainViewController::getMetadataForAudio(const kit::URL& url) { readAudioMetadata(url); }

void MainViewController::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (ip.row < 0 || ip.row >= static_cast<int>(showList.size())) return;
    selectedPlayListRow = ip.row;
    gResumeFraction = 0;
    table.selectRowAtIndexPath(ip, true, kit::TableViewScrollPosition::Middle);
    const ParseInfo& entry = showList[static_cast<std::size_t>(ip.row)];
    const std::string base = filePathValue ? kit::text::deletingLastPathComponent(*filePathValue) : std::string();
    std::optional<kit::URL> location;
    // An address plays the file of its name beside the current one; a path plays as it is; an
    // entry with neither leaves the player as it is.
    if (playqueue::hasScheme(entry.origURL))
        location = kit::URL::fileURL(base + "/" + kit::text::lastPathComponent(entry.origURL));
    else if (kit::text::hasPrefix(entry.origURL, "/"))
        location = kit::URL::fileURL(entry.origURL);
    if (location) {
        filePathValue = location->pathDecoded();
        myPlayerViewController->setURL(*location);
    }
    removeArtworkAndLyrics();
    for (auto& l : {titleView, albumNameView, artistView}) l->setText(" ");
    if (location && AudioMetadata::isAudioURL(location->absoluteString())) getMetadataForAudio(*location);
    if (location) castNewItem(location->absoluteString());
}
