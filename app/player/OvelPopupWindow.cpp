#include "app/player/OvelPopupWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <regex>

#include "app/player/BFStepper.h"
#include "app/player/BookmarkTable.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/DocumentDirectory.h"
#include "app/shell/PasswordStore.h"
#include "engine/MediaPlayer.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/Timer.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"

namespace {

std::atomic<bool> gSubtitleSearchFinished{false};

constexpr const char* kHardwareDecode = "Hardware Decode";
constexpr const char* kCellIdentifier = "SleepTimerCell";

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

bool openedBySecondPlayer() { return defaults().stringForKey(settings::kHardwareDecodeSubtitle) == kHardwareDecode; }

std::vector<std::string> stringList(std::string_view key) {
    std::vector<std::string> out;
    kit::Value list = defaults().arrayForKey(key);
    for (std::size_t i = 0; list.isArray() && i < list.size(); ++i)
        if (list[i].isString()) out.push_back(list[i].str());
    return out;
}

bool matchesCaseInsensitive(const std::string& text, const char* pattern) {
    return std::regex_search(text, std::regex(pattern, std::regex::icase));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

std::shared_ptr<OvelPopupWindow> OvelPopupWindow::initWithSuperviewWithControllerWithFilePath(
    kit::View& superview, SleepTimerController* controller, std::optional<std::string> filePath) {
    std::shared_ptr<OvelPopupWindow> popup(new OvelPopupWindow);
    popup->keepAlive = popup;
    popup->create(superview, controller, std::move(filePath));
    return popup;
}

std::shared_ptr<OvelPopupWindow> OvelPopupWindow::showSleepTimerViewInsideViewWithController(
    kit::View& superview, SleepTimerController* controller) {
    return initWithSuperviewWithControllerWithFilePath(superview, controller, std::nullopt);
}

OvelPopupWindow::~OvelPopupWindow() { kit::cancelPreviousPerformRequests(this); }

const std::vector<int>& OvelPopupWindow::sleepSeconds() {
    static const std::vector<int> seconds{0, 900, 1800, 2700, 3600, 5400, 7200, 9000};
    return seconds;
}

void OvelPopupWindow::create(kit::View& superview, SleepTimerController* c, std::optional<std::string> filePath) {
    open = true;
    storeFilePath = std::move(filePath);
    if (defaults().hasKey(settings::kAudioDelay)) counterAudioDelay = defaults().integerForKey(settings::kAudioDelay);
    if (defaults().hasKey(settings::kSubtitleDelay))
        counterSubtitleDelay = defaults().integerForKey(settings::kSubtitleDelay);
    playbackSpeed = defaults().hasKey(settings::kPlaybackSpeed)
                        ? static_cast<float>(defaults().doubleForKey(settings::kPlaybackSpeed))
                        : 1.0f;

    const kit::Size size = kit::isPad() ? kit::Size{480, 300} : kit::Size{280, 180};
    bgView = std::make_shared<kit::View>(kit::Rect{0, 0, size.width, size.height});
    auto b = superview.bounds();
    bgView->setCenter({b.midX(), b.midY()});
    bgView->setTag(kBackgroundTag);
    bgView->setAutoresizingMask(kit::ViewAutoresizingFlexibleLeftMargin | kit::ViewAutoresizingFlexibleWidth |
                                kit::ViewAutoresizingFlexibleRightMargin | kit::ViewAutoresizingFlexibleTopMargin |
                                kit::ViewAutoresizingFlexibleHeight | kit::ViewAutoresizingFlexibleBottomMargin);
    bgView->setCornerRadius(10);
    superview.addSubview(bgView);
    superviewRef = kit::weak(&superview);
    controller = kit::WeakRef<SleepTimerController>(c);

    // The choice list (texts localised when shown).
    if (defaults().stringForKey(settings::kISOFile) == "YES") {
        choiceArray = {"Title",       "Chapter",        "Sleep Timer", "Select Subtitle",
                       "Audio Delay", "Subtitle Delay", "Bookmark",    "Playback Speed"};
        isoTitleArray = stringList(settings::kISOTitle);
        isoChapterArray = stringList(settings::kISOChapter);
    } else if (storeFilePath && matchesCaseInsensitive(*storeFilePath, "\\.(mp4|mov|m4v|m4r|m4a|mp3|aac)$") &&
               openedBySecondPlayer()) {
        hardDecodeArray = {"Select Subtitle", "Subtitle Delay", "Bookmark"};
    } else {
        choiceArray = {"Sleep Timer", "Select Subtitle", "Audio Delay", "Subtitle Delay", "Bookmark", "Playback Speed"};
    }

    srtFileArray.reserve(10);
    startSubtitleSearch();

    const std::string minutes = kit::localized("minutes");
    sleepArray = {kit::text::format("%@", kit::localized("Clear Sleep Timer"))};
    for (const char* n : {"15", "30", "45", "60", "90", "120", "150"})
        sleepArray.push_back(kit::text::format(std::string(n) + " %@", minutes));
    oldSelectRow = -1;

    if (defaults().hasKey(settings::kBookmarkDict) && storeFilePath) bookmarkArray = BookmarkTable::bookmarks(*storeFilePath);

    kit::performAfterDelayGuarded(lifeToken(), this, "doTransition", 0.1, [this] { doTransition(); });
}

const std::vector<std::string>& OvelPopupWindow::choices() const {
    return openedBySecondPlayer() ? hardDecodeArray : choiceArray;
}

std::shared_ptr<kit::TableView> OvelPopupWindow::makeList(int tag) {
    auto inner = bigPanelView->bounds().insetBy(10, 10);
    auto table = std::make_shared<kit::TableView>(inner, kit::TableViewStyle::Plain);
    table->setTag(tag);
    table->setBackgroundColor(kit::Color::clearColor());
    table->setDataSource(this);
    table->setDelegate(this);
    table->setHidden(tag != kChoiceTag);
    bigPanelView->addSubview(table);
    return table;
}

std::shared_ptr<kit::View> OvelPopupWindow::makeStepperPanel(std::shared_ptr<BFStepper>& stepper,
                                                             std::shared_ptr<kit::Label>& label,
                                                             void (OvelPopupWindow::*step)(BFStepper*)) {
    auto panel = std::make_shared<kit::View>(bigPanelView->bounds().insetBy(10, 10));
    panel->setBackgroundColor(kit::Color::clearColor());
    panel->setHidden(true);
    const double W = bigPanelView->bounds().width(), H = bigPanelView->bounds().height();
    stepper = std::make_shared<BFStepper>(kit::Rect{W / 2 - 80, H / 2 - 10, 0, 0});
    stepper->addTarget(this, step, kit::ControlEventValueChanged);
    panel->addSubview(stepper);
    label = std::make_shared<kit::Label>(kit::Rect{W / 2 - 120, H / 2 - 60, 220, 21});
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setTextColor(kit::Color::whiteColor());
    label->setBackgroundColor(kit::Color::clearColor());
    panel->addSubview(label);
    bigPanelView->addSubview(panel);
    return panel;
}

void OvelPopupWindow::updateDelayLabels() {
    if (audioDelayLabel)
        audioDelayLabel->setText(kit::text::format("%@: %d ms", kit::localized("Audio Delay"), counterAudioDelay * 100));
    if (subtitleDelayLabel)
        subtitleDelayLabel->setText(
            kit::text::format("%@: %d ms", kit::localized("Subtitle Delay"), counterSubtitleDelay * 100));
    if (playbackSpeedLabel)
        playbackSpeedLabel->setText(
            kit::text::format("%@: %.1f x", kit::localized("Playback Speed"), static_cast<double>(playbackSpeed)));
}

void OvelPopupWindow::buildPanel() {
    bigPanelView = std::make_shared<kit::View>(bgView->bounds());
    bigPanelView->setTag(kPanelTag);
    bigPanelView->setCornerRadius(10);
    auto backdrop = std::make_shared<kit::View>(bigPanelView->bounds());
    backdrop->setBackgroundColor(kit::Color::blackColor());
    backdrop->setAlpha(0.5);
    backdrop->setCornerRadius(10);
    bigPanelView->addSubview(backdrop);

    srtFileTableView = makeList(kSrtFileTag);
    sleepTableView = makeList(kSleepTag);
    choiceTableView = makeList(kChoiceTag);
    if (defaults().stringForKey(settings::kISOFile) == "YES") {
        isoTitleTableView = makeList(kISOTitleTag);
        isoChapterTableView = makeList(kISOChapterTag);
    }
    bookmarkTableView = makeList(kBookmarkTag);
    audioDelayView = makeStepperPanel(audioStepper, audioDelayLabel, &OvelPopupWindow::programmaticallyCreatedStepperDidStep);
    subtitleDelayView = makeStepperPanel(subtitleStepper, subtitleDelayLabel,
                                         &OvelPopupWindow::programmaticallyCreatedSubtitleStepperDidStep);
    playbackSpeedView = makeStepperPanel(speedStepper, playbackSpeedLabel,
                                         &OvelPopupWindow::programmaticallyCreatedPlaybackSpeedStepperDidStep);
    updateDelayLabels();
    built = true;
}

void OvelPopupWindow::doTransition() {
    if (!open) return;
    buildPanel();
    auto empty = std::make_shared<kit::View>(kit::Rect{10, 10, bgView->bounds().width(), bgView->bounds().height()});
    bgView->addSubview(empty);
    // The flip from an empty view to the panel.
    kit::View::animateWithDurationDelayOptions(
        0.5, 0,
        kit::ViewAnimationOptionTransitionFlipFromRight | kit::ViewAnimationOptionBeginFromCurrentState |
            kit::ViewAnimationOptionAllowUserInteraction,
        [&] {
            empty->removeFromSuperview();
            bgView->addSubview(bigPanelView);
        });
}

// ---------------------------------------------------------------------------------------------
// The subtitle search

std::vector<std::string> OvelPopupWindow::subtitleSearchRoots() {
    return {DocumentDirectory::sharedRoot(), DocumentDirectory::privateRoot(), DocumentDirectory::olderPrivateFolder()};
}

std::vector<std::string> OvelPopupWindow::findSubtitleFiles(const std::vector<std::string>& roots,
                                                            const std::optional<kit::Value>& store) {
    namespace fs = std::filesystem;
    static const std::regex pattern("\\.(srt|idx|sub|ass|smi|txt|ssa)$", std::regex::icase);
    std::vector<std::string> found;
    auto isLocked = [&](const std::string& folder) {
        if (!store) return false;
        auto key = DocumentDirectory::passwordPathOfRealPath(folder);
        return key && PasswordStore::lookup(store, *key).has_value();
    };
    for (const auto& root : roots) {
        std::error_code ec;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            std::error_code sec;
            if (it->is_directory(sec)) {
                // A folder with a password keeps its files to those who know it.
                if (it->is_symlink(sec) || isLocked(path)) it.disable_recursion_pending();
                continue;
            }
            if (it->exists(sec) && std::regex_search(path, pattern)) found.push_back(path);
        }
    }
    return found;
}

void OvelPopupWindow::startSubtitleSearch() {
    gSubtitleSearchFinished = false;
    auto store = PasswordStore::read();
    kit::Thread::background("qv-srt-search", [weak = kit::weak(this), roots = subtitleSearchRoots(), store = std::move(store)] {
        auto files = findSubtitleFiles(roots, store);
        kit::dispatchMain([weak, files = std::move(files)]() mutable {
            if (auto self = weak.lock()) self->subtitleSearchDidFinish(std::move(files));
        });
    });
}

void OvelPopupWindow::subtitleSearchDidFinish(std::vector<std::string> files) {
    if (!open) return;
    srtFileArray = std::move(files);
    gSubtitleSearchFinished = true;
    if (srtFileTableView) srtFileTableView->reloadData();
}

bool OvelPopupWindow::subtitleSearchFinished() { return gSubtitleSearchFinished; }

// ---------------------------------------------------------------------------------------------
// Lists

std::vector<std::string>* OvelPopupWindow::listOf(const kit::TableView& table) {
    switch (table.tag()) {
        case kSrtFileTag: return &srtFileArray;
        case kSleepTag: return &sleepArray;
        case kISOTitleTag: return &isoTitleArray;
        case kISOChapterTag: return &isoChapterArray;
        default: return nullptr;
    }
}

int OvelPopupWindow::tableViewNumberOfRowsInSection(kit::TableView& table, int) {
    if (table.tag() == kChoiceTag) return static_cast<int>(choices().size());
    if (table.tag() == kBookmarkTag) return bookmarkArray ? static_cast<int>(bookmarkArray->size()) : 0;
    auto* list = listOf(table);
    return list ? static_cast<int>(list->size()) : 0;
}

std::shared_ptr<kit::TableViewCell> OvelPopupWindow::tableViewCellForRowAtIndexPath(kit::TableView& table,
                                                                                   kit::IndexPath ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Subtitle, kCellIdentifier);
        cell->textLabel()->setFont(kit::Font::systemFontOfSize(16));
        cell->textLabel()->setTextColor(kit::Color::whiteColor());
        if (kit::Device::currentDevice().systemVersionAtLeast("7.0")) cell->setBackgroundColor(kit::Color::clearColor());
    }
    cell->setAccessoryType(kit::TableViewCellAccessoryType::None);
    cell->textLabel()->setNumberOfLines(1);
    cell->textLabel()->setLineBreakMode(kit::LineBreakMode::TruncateTail);
    cell->detailTextLabel()->setText("");
    cell->setUserInteractionEnabled(true);
    const auto row = static_cast<std::size_t>(ip.row);
    switch (table.tag()) {
        case kChoiceTag:
            if (row < choices().size()) cell->textLabel()->setText(kit::localized(choices()[row]));
            cell->setAccessoryType(kit::TableViewCellAccessoryType::DisclosureIndicator);
            break;
        case kSleepTag:
            if (row < sleepArray.size()) cell->textLabel()->setText(sleepArray[row]);
            if (ip.row == oldSelectRow) cell->setAccessoryType(kit::TableViewCellAccessoryType::Checkmark);
            break;
        case kSrtFileTag:
            if (row < srtFileArray.size()) cell->textLabel()->setText(kit::text::lastPathComponent(srtFileArray[row]));
            cell->textLabel()->setNumberOfLines(0);
            cell->textLabel()->setLineBreakMode(kit::LineBreakMode::CharWrap);
            cell->setUserInteractionEnabled(subtitleSearchFinished());
            break;
        case kISOTitleTag:
        case kISOChapterTag: {
            const auto& list = table.tag() == kISOTitleTag ? isoTitleArray : isoChapterArray;
            int& old = table.tag() == kISOTitleTag ? oldTitleRow : oldChapterRow;
            auto selected = defaults().stringForKey(table.tag() == kISOTitleTag ? settings::kSelectedISOTitle
                                                                               : settings::kSelectedISOChapter);
            if (row < list.size()) {
                cell->textLabel()->setText(list[row]);
                if (selected && list[row] == *selected) {
                    cell->setAccessoryType(kit::TableViewCellAccessoryType::Checkmark);
                    old = ip.row;
                }
            }
            break;
        }
        case kBookmarkTag:
            if (bookmarkArray && row < bookmarkArray->size()) {
                const kit::Value& entry = (*bookmarkArray)[row];
                cell->textLabel()->setText(engine::Time{entry["position"].toInteger()}.stringValue());
                if (entry["createtime"].type() == kit::Value::Type::Date) {
                    static const kit::DateFormatter format("yyyy-MM-dd HH:mm:ss");
                    cell->detailTextLabel()->setText(format.format(entry["createtime"].date()));
                }
                cell->detailTextLabel()->setTextColor(kit::Color::lightGrayColor());
            }
            break;
        default: break;
    }
    return cell;
}

std::optional<kit::IndexPath> OvelPopupWindow::tableViewWillSelectRowAtIndexPath(kit::TableView& table,
                                                                                 kit::IndexPath ip) {
    // Subtitle files can be chosen once the search has finished.
    if (table.tag() == kSrtFileTag && !subtitleSearchFinished()) return std::nullopt;
    return ip;
}

void OvelPopupWindow::showPanelOf(const std::string& item) {
    for (const auto& v : std::initializer_list<std::shared_ptr<kit::View>>{
             srtFileTableView, sleepTableView, choiceTableView, isoTitleTableView, isoChapterTableView,
             bookmarkTableView, audioDelayView, subtitleDelayView, playbackSpeedView})
        if (v) v->setHidden(true);
    std::shared_ptr<kit::View> shown;
    if (item == "Title") shown = isoTitleTableView;
    else if (item == "Chapter") shown = isoChapterTableView;
    else if (item == "Sleep Timer") shown = sleepTableView;
    else if (item == "Select Subtitle") shown = srtFileTableView;
    else if (item == "Audio Delay") shown = audioDelayView;
    else if (item == "Subtitle Delay") shown = subtitleDelayView;
    else if (item == "Bookmark") shown = bookmarkTableView;
    else if (item == "Playback Speed") shown = playbackSpeedView;
    if (!shown) return;
    shown->setHidden(false);
    if (auto t = std::dynamic_pointer_cast<kit::TableView>(shown)) t->reloadData();
}

void OvelPopupWindow::tableViewDidSelectRowAtIndexPath(kit::TableView& table, kit::IndexPath ip) {
    if (!open) return;
    const auto row = static_cast<std::size_t>(ip.row);
    switch (table.tag()) {
        case kChoiceTag:
            if (row < choices().size()) showPanelOf(choices()[row]);
            return;
        case kSleepTag:
            oldSelectRow = ip.row;
            table.reloadData();
            sleepChosen = true;
            closePopupWindow(nullptr);
            return;
        case kSrtFileTag:
            if (row < srtFileArray.size()) {
                const std::string path = srtFileArray[row];
                if (auto* d = delegate.get()) d->openSubtitle(path);
                closePopupWindow(nullptr);
            }
            return;
        case kISOTitleTag:
        case kISOChapterTag: {
            const bool title = table.tag() == kISOTitleTag;
            const auto& list = title ? isoTitleArray : isoChapterArray;
            int& old = title ? oldTitleRow : oldChapterRow;
            bool changed = false;
            if (row < list.size() && ip.row != old) {
                defaults().setObject(title ? settings::kSelectedISOTitle : settings::kSelectedISOChapter,
                                     kit::Value(kit::text::format("%@", list[row])));
                defaults().synchronize();
                old = ip.row;
                table.reloadData();
                changed = true;
            }
            if (auto* d = changed ? delegate.get() : nullptr) {
                if (title) d->changeTitleForISOFile();
                else d->changeChapterForISOFile();
            }
            closePopupWindow(nullptr);
            return;
        }
        case kBookmarkTag:
            if (bookmarkArray && row < bookmarkArray->size()) {
                const std::int64_t position = (*bookmarkArray)[row]["position"].toInteger();
                if (auto* b = bookmarks.get()) b->playMovieUseBookmark(position);
                closePopupWindow(nullptr);
            }
            return;
        default: return;
    }
}

bool OvelPopupWindow::tableViewCanEditRowAtIndexPath(kit::TableView& table, kit::IndexPath) {
    return table.tag() == kBookmarkTag;
}

kit::TableViewCellEditingStyle OvelPopupWindow::tableViewEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                                      kit::IndexPath) {
    return table.tag() == kBookmarkTag ? kit::TableViewCellEditingStyle::Delete : kit::TableViewCellEditingStyle::None;
}

void OvelPopupWindow::tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView& table,
                                                                   kit::TableViewCellEditingStyle style,
                                                                   kit::IndexPath ip) {
    if (table.tag() != kBookmarkTag || style != kit::TableViewCellEditingStyle::Delete || !bookmarkArray ||
        !storeFilePath)
        return;
    const auto row = static_cast<std::size_t>(ip.row);
    if (row >= bookmarkArray->size()) return;
    bookmarkArray->erase(bookmarkArray->begin() + static_cast<std::ptrdiff_t>(row));
    BookmarkTable::store(*storeFilePath, *bookmarkArray);
    table.deleteRowsAtIndexPaths({ip}, kit::TableViewRowAnimation::Fade);
}

// ---------------------------------------------------------------------------------------------
// Steppers: the right segment (value -1, the plus sign) raises, the left one lowers.

void OvelPopupWindow::programmaticallyCreatedStepperDidStep(BFStepper* stepper) {
    if (!stepper) return;
    counterAudioDelay += stepper->value() == -1 ? 1 : -1;
    defaults().setObject(settings::kAudioDelay, kit::Value(kit::text::format("%d", counterAudioDelay)));
    updateDelayLabels();
    if (auto* d = delegate.get()) d->delay(counterAudioDelay);
}

void OvelPopupWindow::programmaticallyCreatedSubtitleStepperDidStep(BFStepper* stepper) {
    if (!stepper) return;
    counterSubtitleDelay += stepper->value() == -1 ? 1 : -1;
    defaults().setObject(settings::kSubtitleDelay, kit::Value(kit::text::format("%d", counterSubtitleDelay)));
    updateDelayLabels();
    if (auto* d = delegate.get()) d->delaySPU(counterSubtitleDelay);
}

void OvelPopupWindow::programmaticallyCreatedPlaybackSpeedStepperDidStep(BFStepper* stepper) {
    if (!stepper) return;
    double r = playbackSpeed;
    if (stepper->value() == -1) {
        r += 0.1;
        if (r >= 4.0) r = 4.0;
    } else {
        r -= 0.1;
        if (r <= 0.3) r = 0.3;
    }
    playbackSpeed = static_cast<float>(r);
    defaults().setObject(settings::kPlaybackSpeed,
                         kit::Value(kit::text::format("%.1f", static_cast<double>(playbackSpeed))));
    updateDelayLabels();
    if (auto* d = delegate.get()) d->setPlaybackSpeed(playbackSpeed);
}

// ---------------------------------------------------------------------------------------------
// Closing

bool OvelPopupWindow::closeOpenPopupIn(const std::weak_ptr<OvelPopupWindow>& slot, kit::View& view) {
    auto popup = slot.lock();
    if (!popup || !popup->isOpen()) return false;
    auto shown = view.viewWithTag(kBackgroundTag);
    if (!shown) return false;
    popup->closePopupWindow(shown.get());
    return true;
}

void OvelPopupWindow::closePopupWindow(kit::View* sender) {
    if (!open) return;
    open = false;
    gSubtitleSearchFinished = false;
    defaults().removeObjectForKey(settings::kHardwareDecodeSubtitle);
    int seconds = -1;
    if (!sender && sleepChosen && oldSelectRow >= 0 && oldSelectRow < static_cast<int>(sleepSeconds().size()))
        seconds = sleepSeconds()[static_cast<std::size_t>(oldSelectRow)];
    auto* c = controller.get();
    controller.reset();
    closePopupWindowAnimate();
    if (c) c->setupSleepTimerSecond(seconds);
}

void OvelPopupWindow::closePopupWindowAnimate() {
    kit::cancelPreviousPerformRequests(this, "doTransition");
    auto empty = std::make_shared<kit::View>(kit::Rect{10, 10, bgView->bounds().width(), bgView->bounds().height()});
    kit::View::animateWithDurationDelayOptions(
        0.5, 0,
        kit::ViewAnimationOptionTransitionFlipFromLeft | kit::ViewAnimationOptionBeginFromCurrentState |
            kit::ViewAnimationOptionAllowUserInteraction,
        [&] {
            if (bigPanelView) bigPanelView->removeFromSuperview();
            bgView->addSubview(empty);
        },
        [self = keepAlive](bool) {
            // The flip is over: the popup leaves the player's view and lets itself go.
            if (!self) return;
            for (const auto& v : std::initializer_list<std::shared_ptr<kit::View>>{self->bigPanelView, self->bgView})
                if (v)
                    while (!v->subviews().empty()) v->subviews().back()->removeFromSuperview();
            self->bgView->removeFromSuperview();
            self->keepAlive.reset();
        });
    // The lists go now (their rows would call back into a closing popup).
    for (const auto& t : {srtFileTableView, sleepTableView, choiceTableView, isoTitleTableView, isoChapterTableView,
                          bookmarkTableView})
        if (t) {
            t->setDataSource(nullptr);
            t->setDelegate(nullptr);
        }
}
