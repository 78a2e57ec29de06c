#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/MailComposeViewController.h"
#include "kit/ui/TableViewController.h"
#include "kit/ui/TextField.h"

namespace kit {
class Button;
class Label;
class Slider;
class Switch;
}  // namespace kit

class GesturesSettingController;

// The settings screen: every user-editable setting in fourteen sections. Switches and the
// slider write their key at once; choice rows push the key's picker (one instance each, kept
// while the screen lives); the two lock rows run the password flows; "Clear Playback History"
// and "Reset All Settings" ask first; the help button opens a sheet of pages and feedback mail
// (the mail composer, or a "mailto:" address handed to the desktop where no composer can send).
class QuorivistaAboutViewController : public kit::TableViewController,
                                      public kit::ActionSheetDelegate,
                                      public kit::TextFieldDelegate,
                                      public kit::AlertViewDelegate,
                                      public kit::MailComposeViewControllerDelegate {
public:
    // What a row is and does; one static description per row of the screen.
    enum class RowKind { Choice, Gesture, Switch, LockSwitch, Slider, TextField, Action, Page, Plain };
    struct RowDefinition;
    struct Row {
        std::string title;      // the label (English, or translated where it is built so)
        std::string accessory;  // the row's id
        const RowDefinition* def = nullptr;
    };
    struct Section {
        std::string title;
        std::vector<Row> rows;
    };

    // Opening the screen (the home screen's settings button):
    //     auto about = std::make_shared<QuorivistaAboutViewController>();   // grouped style
    //     navigationController()->pushViewController(about, true);
    // No other set-up is needed: the screen reads the settings store, the password store and
    // the device when its view loads, and builds its pickers then.
    explicit QuorivistaAboutViewController(kit::TableViewStyle style = kit::TableViewStyle::Grouped);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(kit::InterfaceOrientation) override { return true; }
    unsigned supportedInterfaceOrientations() override { return kit::InterfaceOrientationMaskAll; }

    int numberOfSectionsInTableView(kit::TableView&) override;
    int tableViewNumberOfRowsInSection(kit::TableView&, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(kit::TableView&, int section) override;
    std::shared_ptr<kit::TableViewCell> tableViewCellForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    std::shared_ptr<kit::View> tableViewViewForHeaderInSection(kit::TableView&, int section) override;
    double tableViewHeightForRowAtIndexPath(kit::TableView&, kit::IndexPath) override;
    void tableViewWillDisplayCellForRowAtIndexPath(kit::TableView&, kit::TableViewCell&, kit::IndexPath) override;
    void tableViewDidSelectRowAtIndexPath(kit::TableView&, kit::IndexPath) override;

    void setBackgroundColor();

    // The controls. A one-key switch writes "YES" or "NO" under its key (some write more, save
    // the store at once or post a notification); the row id names the switch.
    void switchValueChanged(const std::string& rowId);
    void shakeSwitchValueChanged(kit::Switch* sender);
    void iTunesSharingSwitchValueChanged();
    void lockRootFolderSwitchValueChanged();
    void lockWIFIViewSwitchValueChanged();
    void audioBoostSliderChanged();
    void textFieldDidEndEditing(kit::TextField& field) override;

    // The help sheet and its actions.
    void helpAction(kit::Button* sender);
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
    void displayComposerSheet();
    void launchMailAppOnDevice();
    void mailComposeControllerDidFinishWithResultError(kit::MailComposeViewController& controller,
                                                       kit::MailComposeResult result, const kit::Error* error) override;

    // The password flows and the two confirmations share the alert handler.
    void setPassword();
    void clearPassword();
    void alertViewClickedButtonAtIndex(kit::AlertView& alert, int buttonIndex) override;

    // What the screen holds (tests, and the presenter's dump).
    const std::vector<Section>& sections() const { return settingList; }
    std::shared_ptr<kit::ViewController> picker(std::string_view className) const;
    kit::Switch* switchOfRow(std::string_view rowId) const;
    kit::TextField* homepageField() const { return homepageTextView.get(); }
    kit::Slider* audioBoost() const { return audioBoostSlider.get(); }
    kit::Label* audioBoostLabel() const { return percentLabel.get(); }
    const std::string& currentAlertTag() const { return alertViewTag; }

private:
    std::shared_ptr<kit::TableViewCell> makeCell(const Row& row);
    std::string detailText(const RowDefinition& def);
    std::shared_ptr<kit::Switch> makeSwitch(const Row& row);
    std::shared_ptr<kit::View> makeAudioBoostAccessory();
    void sendFeedbackMail();
    void showConfirmation(const std::string& message, const std::string& button, const std::string& tag);
    void showPasswordAlert(const std::string& title, const std::string& tag);
    void showInformation(const std::string& title, const std::string& message);
    // The flow's switch: the app passcode's or the Wi-Fi page password's.
    kit::Switch* flowSwitch() const;
    void flipFlowSwitch();
    void setFlowSwitch(bool on);
    void passwordAlertAnswered(bool cancelled);

    std::vector<Section> settingList;
    std::map<std::string, std::shared_ptr<kit::Switch>, std::less<>> switches;  // by row id
    std::map<std::string, std::shared_ptr<kit::ViewController>, std::less<>> pickers;  // by class name
    std::shared_ptr<GesturesSettingController> gesturesSettingController;

    std::shared_ptr<kit::TextField> emailTextField;  // the field of the password alert on screen
    std::string firstPassword;
    std::string alertViewTag;
    bool isLockRootFolder = false;
    std::string actionTag;
    std::shared_ptr<kit::Slider> audioBoostSlider;
    std::shared_ptr<kit::Label> percentLabel;
    std::shared_ptr<kit::TextField> homepageTextView;
    std::shared_ptr<kit::ActionSheet> sharedActionSheet;
};
