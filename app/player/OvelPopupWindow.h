#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Value.h"
#include "kit/ui/Object.h"
#include "kit/ui/TableView.h"

class BFStepper;
namespace kit {
class Label;
class View;
}  // namespace kit

// What the popup tells the player screen that opened it. Every message is optional.
class subtitleDelegate : public virtual kit::Object {
public:
    virtual void openSubtitle(const std::string& /*path*/) {}
    virtual void delay(std::int64_t /*steps of 100 ms*/) {}
    virtual void delaySPU(std::int64_t /*steps of 100 ms*/) {}
    virtual void changeTitleForISOFile() {}
    virtual void changeChapterForISOFile() {}
    virtual void setPlaybackSpeed(float /*rate*/) {}
};

class bookmarkDelegate : public virtual kit::Object {
public:
    virtual void playMovieUseBookmark(std::int64_t /*milliseconds*/) {}
};

// Who keeps the app's sleep countdown (the application delegate): -1 leaves it, 0 cancels it,
// another value starts it with that many seconds.
class SleepTimerController : public virtual kit::Object {
public:
    virtual void setupSleepTimerSecond(int seconds) = 0;
};

// The small flip-in panel both players open from their sleep-timer button: a choice list whose
// rows each lead to one panel (sleep timer, subtitle files, audio and subtitle delay, playback
// speed, the file's bookmarks, and the titles and chapters of a disc image). What is picked is
// written to the settings and sent to the player through its delegates; the sleep time goes to
// the controller.
//
// The popup keeps itself alive from its creation until its closing flip has finished; players
// keep only a reference to know whether it is open. Its delegates are held weakly, so a player
// screen that has gone away is never called, and the subtitle search reports back through a
// weak reference, so a popup closed meanwhile is never touched by it.
class OvelPopupWindow : public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    // Tags of the views (the players find an open popup by kBackgroundTag).
    static constexpr int kBackgroundTag = 1001, kPanelTag = 1002;
    static constexpr int kSrtFileTag = 200, kSleepTag = 201, kChoiceTag = 202, kISOTitleTag = 204,
                         kISOChapterTag = 205, kBookmarkTag = 206;

    // A popup in `superview` for the playing file (nothing: no bookmarks); it opens 0.1 s later.
    static std::shared_ptr<OvelPopupWindow> initWithSuperviewWithControllerWithFilePath(
        kit::View& superview, SleepTimerController* controller, std::optional<std::string> filePath);
    static std::shared_ptr<OvelPopupWindow> showSleepTimerViewInsideViewWithController(kit::View& superview,
                                                                                      SleepTimerController* controller);
    ~OvelPopupWindow() override;

    void setDelegate(subtitleDelegate* d) { delegate = kit::WeakRef<subtitleDelegate>(d); }
    void setBookmarkDelegate(bookmarkDelegate* d) { bookmarks = kit::WeakRef<bookmarkDelegate>(d); }

    // Closes the popup. A sender (the players pass their view tagged 1001) leaves the sleep
    // timer as it is; none applies the sleep list's choice.
    void closePopupWindow(kit::View* sender);
    // From creation until the closing starts.
    bool isOpen() const { return open; }
    // A player's slot for its open popup: closes the popup when it is open and shown in `view`,
    // as the players' sleep-timer button and their hiding HUD do. Answers whether it did.
    static bool closeOpenPopupIn(const std::weak_ptr<OvelPopupWindow>& slot, kit::View& view);

    // Whether the subtitle search of the open popup has finished (one flag for the process).
    static bool subtitleSearchFinished();
    // The folders searched for subtitle files, below the app's home.
    static std::vector<std::string> subtitleSearchRoots();
    // The walk itself: subtitle files below the roots, leaving out folders that have a password.
    static std::vector<std::string> findSubtitleFiles(const std::vector<std::string>& roots,
                                                      const std::optional<kit::Value>& passwordStore);

    // ---- Lists.
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    std::optional<kit::IndexPath> tableViewWillSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    bool tableViewCanEditRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    kit::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(kit::TableView&, kit::TableViewCellEditingStyle,
                                                      kit::IndexPath) override;

    // ---- Steppers.
    void programmaticallyCreatedStepperDidStep(BFStepper* stepper);
    void programmaticallyCreatedSubtitleStepperDidStep(BFStepper* stepper);
    void programmaticallyCreatedPlaybackSpeedStepperDidStep(BFStepper* stepper);

    // ---- State (readable for the players and tests).
    std::optional<std::string> storeFilePath;
    std::int64_t counterAudioDelay = 0;
    std::int64_t counterSubtitleDelay = 0;
    float playbackSpeed = 1.0f;
    std::vector<std::string> choiceArray, hardDecodeArray, sleepArray, srtFileArray, isoTitleArray, isoChapterArray;
    std::optional<std::vector<kit::Value>> bookmarkArray;
    int oldSelectRow = -1;
    int oldTitleRow = -1, oldChapterRow = -1;

    std::shared_ptr<kit::View> bgView, bigPanelView;
    std::shared_ptr<kit::TableView> srtFileTableView, sleepTableView, choiceTableView, isoTitleTableView,
        isoChapterTableView, bookmarkTableView;
    std::shared_ptr<kit::View> audioDelayView, subtitleDelayView, playbackSpeedView;
    std::shared_ptr<BFStepper> audioStepper, subtitleStepper, speedStepper;
    std::shared_ptr<kit::Label> audioDelayLabel, subtitleDelayLabel, playbackSpeedLabel;

    kit::WeakRef<subtitleDelegate> delegate;
    kit::WeakRef<bookmarkDelegate> bookmarks;

    // The sleep rows' seconds, row by row.
    static const std::vector<int>& sleepSeconds();

private:
    OvelPopupWindow() = default;
    void create(kit::View& superview, SleepTimerController* controller, std::optional<std::string> filePath);
    void doTransition();
    void buildPanel();
    std::shared_ptr<kit::TableView> makeList(int tag);
    std::shared_ptr<kit::View> makeStepperPanel(std::shared_ptr<BFStepper>& stepper, std::shared_ptr<kit::Label>& label,
                                                void (OvelPopupWindow::*step)(BFStepper*));
    void startSubtitleSearch();
    void subtitleSearchDidFinish(std::vector<std::string> files);
    void closePopupWindowAnimate();
    void showPanelOf(const std::string& item);
    const std::vector<std::string>& choices() const;
    std::vector<std::string>* listOf(const kit::TableView& table);
    void updateDelayLabels();

    std::shared_ptr<OvelPopupWindow> keepAlive;
    kit::WeakRef<SleepTimerController> controller;
    std::weak_ptr<kit::View> superviewRef;
    bool open = false;
    bool sleepChosen = false;
    bool built = false;
};
