#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/settings/CreditsViewController.h"
#include "app/settings/SettingsDefaults.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/sizeForImageCell.h"
#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Slider.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "tests/settings/SettingsFixture.h"

using ::testing::ElementsAre;

namespace {

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }

std::vector<std::string> sectionTitles(const QuorivistaAboutViewController& screen) {
    std::vector<std::string> titles;
    for (auto& s : screen.sections()) titles.push_back(s.title);
    return titles;
}

bool hasRow(const QuorivistaAboutViewController& screen, std::string_view title) {
    for (auto& s : screen.sections())
        for (auto& r : s.rows)
            if (r.title == title) return true;
    return false;
}

}  // namespace

TEST(SettingsScreen, FourteenSectionsInOrder) {
    qvtest::SettingsScreen s;
    EXPECT_EQ(s.d.title(), "Settings");
    EXPECT_THAT(sectionTitles(*s.screen),
                ElementsAre("Audio/Video Setting", "Subtitle Setting", "Plugin Setting", "PlayBack", "File Manager",
                            "Open Browser", "Gestures", "Additional Gestures", "UI", "Main Window",
                            "Single Click to Play", "Others", "Version", "Credits"));
    EXPECT_EQ(s.screen->sections()[6].rows.size(), 6u);
    EXPECT_EQ(s.screen->sections()[7].rows.front().title, "2 Finger Tap");
    EXPECT_EQ(s.screen->sections()[12].rows.front().title.rfind("Quorivista ", 0), 0u);
    EXPECT_EQ(s.screen->tableView()->style(), kit::TableViewStyle::Grouped);
}

TEST(SettingsScreen, DualCoreAndChromecastRowsDependOnTheDevice) {
    struct Case {
        int cpus;
        std::string_view version;
        bool dualCore, chromecast;
    };
    for (auto c : {Case{4, "9.0", true, true}, Case{1, "9.0", false, true}, Case{2, "5.1", true, false}}) {
        SCOPED_TRACE(c.version);
        qvtest::UIEnvironment env;
        kit::Device::currentDevice().setProcessorCount(c.cpus);
        kit::Device::currentDevice().setSystemVersion(std::string(c.version));
        auto screen = std::make_shared<QuorivistaAboutViewController>();
        env.show(screen);
        EXPECT_EQ(hasRow(*screen, "Dual Core Decoder"), c.dualCore);
        EXPECT_EQ(hasRow(*screen, "Chromecast out"), c.chromecast);
        EXPECT_EQ(screen->sections()[0].rows.size(), 17u + c.dualCore + c.chromecast);
    }
}

TEST(SettingsScreen, ChoiceRowsShowTheirValueOrWhatTheyStore) {
    qvtest::SettingsScreen s("tablet", false);
    // Fresh store: rows that store what they show.
    EXPECT_EQ(s.detail("TV-Out"), "Turn on always");
    EXPECT_EQ(store().stringForKey("TV-Out Index"), "Turn on always");
    EXPECT_EQ(s.detail("Auto Repeat"), "All");
    EXPECT_EQ(store().stringForKey("Loop Index"), "All");
    EXPECT_EQ(s.detail("Size"), "16");
    EXPECT_EQ(s.detail("Fast Forward"), "60 seconds");
    EXPECT_FALSE(store().hasKey("Fast Forward"));
    EXPECT_EQ(s.detail("Start Playing"), "Where Left Off");
    EXPECT_FALSE(store().hasKey("Start Playing"));
    EXPECT_EQ(s.detail("Outline Color"), "Turn off");
    EXPECT_EQ(s.detail("Playback Control Time Out"), "Default");
    EXPECT_EQ(s.detail("Audio Index"), "Default");
    EXPECT_EQ(s.detail("Color Scheme"), "White");
    for (auto key : {"Subtitle Index", "SRT Encode", "Subtitle Font", "Subtitle Color"})
        EXPECT_EQ(store().stringForKey(key), "Default") << key;
    // Every gesture row stores its default; the two-finger swipes left and right jump.
    struct Gesture {
        std::string_view key, action;
    };
    for (auto g : {Gesture{"1 Finger Tap", "Show/Hide Menu"}, Gesture{"1 Finger Double Tap", "Change Display Size"},
                   Gesture{"1 Finger Swipe Left", "Switch Audio Track Rewind"},
                   Gesture{"1 Finger Swipe Right", "Switch Audio Track Forward"},
                   Gesture{"1 Finger Swipe Up", "Switch Subtitle Rewind"},
                   Gesture{"1 Finger Swipe Down", "Switch Subtitle Forward"}, Gesture{"2 Finger Tap", "None"},
                   Gesture{"3 Finger Tap", "None"}, Gesture{"2 Finger Swipe Left", "Fast Rewind"},
                   Gesture{"2 Finger Swipe Right", "Fast Forward"}, Gesture{"2 Finger Swipe Up", "None"},
                   Gesture{"2 Finger Swipe Down", "None"}}) {
        EXPECT_EQ(s.detail(g.key), g.action);
        EXPECT_EQ(store().stringForKey(g.key), g.action) << g.key;
    }
    // Stored values.
    struct Shown {
        std::string_view row, key;
        kit::Value value;
        std::string_view shown;
    };
    for (auto& c : {Shown{"Fast Forward", "Fast Forward", "10", "10 seconds"},
                    Shown{"Playback Control Time Out", "HUDDisappearTime", "Never", "Never"},
                    Shown{"Playback Control Time Out", "HUDDisappearTime", "30", "30 seconds"},
                    Shown{"Color Scheme", "ColorScheme", 3, "Gray Textured"},
                    Shown{"Color Scheme", "ColorScheme", 1, "Black"}, Shown{"Color Scheme", "ColorScheme", 7, ""}}) {
        store().setObject(c.key, c.value);
        s.screen->tableView()->reloadData();
        EXPECT_EQ(s.detail(c.row), c.shown) << c.row;
    }
}

TEST(SettingsScreen, TheTVOutRowStoresTheEnglishTextUnderAnotherLanguage) {
    kit::StringTable::loadFromText(R"("Turn on always" = "Immer einschalten";)");
    qvtest::SettingsScreen s("tablet", false);
    EXPECT_EQ(s.detail("TV-Out"), "Immer einschalten");
    EXPECT_EQ(store().stringForKey("TV-Out Index"), "Turn on always");
    kit::StringTable::loadFromText("");
}

TEST(SettingsScreen, RowHeightsAndCellStyles) {
    for (auto device : {"tablet", "phone"}) {
        qvtest::SettingsScreen s(device);
        auto table = s.screen->tableView();
        EXPECT_EQ(s.screen->tableViewHeightForRowAtIndexPath(*table, {0, 0}), std::string(device) == "tablet" ? 50 : 44);
    }
    qvtest::SettingsScreen s;
    auto playable = s.cell("Playable Files Only");
    EXPECT_EQ(playable->style(), kit::TableViewCellStyle::Subtitle);
    EXPECT_EQ(playable->detailTextLabel()->text(), "SMB/WebDAV/FTP/SFTP/NFS");
    EXPECT_EQ(s.cell("SMB Delete Enabled")->style(), kit::TableViewCellStyle::Default);
    EXPECT_EQ(s.cell("Credits")->accessoryType(), kit::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(s.cell("Audio Index")->accessoryType(), kit::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(s.cell("Homepage Setting")->textLabel()->text(), "Home Page");
    EXPECT_EQ(s.cell("Homepage Setting")->accessoryView().get(), s.screen->homepageField());
}

TEST(SettingsSwitches, EachWritesItsKey) {
    struct Case {
        std::string_view row, key;
        bool startsOn;
    };
    qvtest::SettingsScreen s;
    for (auto c : {Case{"Chromecast Out", "Chromecast Out", false},
                   Case{"TV-Out Tweak Mode", "TV-Out Tweak Mode", false},
                   Case{"Fullscreen Switch", "Fullscreen Switch", false},
                   Case{"Dual Core Decoder", "Dual Core Decoder", true},
                   Case{"Background Audio", "Background Audio", true}, Case{"Deinterlacing", "Deinterlacing", false},
                   Case{"High Quality Mode Switch", "HighQualityMode", false}, Case{"AVPlayer", "AVPlayer", true},
                   // "NO" at launch, read with the no-test: off.
                   Case{"Retina Display Switch", "Retina Display", false},
                   Case{"QuickTime Switch", "QuickTime Switch", false},
                   Case{"iPod Fullscreen Switch", "iPod Fullscreen Switch", false},
                   Case{"Landscape Lock Switch", "Landscape Lock Switch", false},
                   Case{"Shuffle Switch", "Shuffle Switch", false},
                   Case{"Lock When Enter Background Switch", "Lock When Enter Background", true},
                   Case{"Share Servers Switch", "ShareServersSwitchValue", true},
                   Case{"UPnP Servers Switch", "uPnPServersSwitchValue", true},
                   Case{"UPnP Servers (Auto-Discovery) Switch", "uPnPAutoServersSwitchValue", true},
                   Case{"WebDAV Servers Switch", "webDAVServersSwitchValue", true},
                   Case{"FTP Servers Switch", "ftpServersSwitchValue", true},
                   Case{"SFTP Servers Switch", "sftpServersSwitchValue", true},
                   Case{"NFS Servers Switch", "NFSServerSwitchValue", true},
                   Case{"NFS Servers (Auto-Discovery) Switch", "nfsAutoServersSwitchValue", true},
                   Case{"SMB/CIFS Pop Alert View Switch", "SMBPopAlertViewValue", false},
                   Case{"UPnP Pop Alert View Switch", "UPnPPopAlertViewValue", false},
                   Case{"WebDAV Pop Alert View Switch", "WebDAVPopAlertViewValue", false},
                   Case{"FTP Pop Alert View Switch", "FTPPopAlertViewValue", false},
                   Case{"SFTP Pop Alert View Switch", "SFTPPopAlertViewValue", false},
                   Case{"NFS Pop Alert View Switch", "NFSPopAlertViewValue", false},
                   Case{"Playable Files Only", "PlayableFilesPopAlertViewValue", false},
                   Case{"SMB Delete Enabled", "SMB Delete Enabled", true}}) {
        SCOPED_TRACE(c.row);
        if (c.row == "Dual Core Decoder" && !hasRow(*s.screen, c.row)) continue;  // a one-processor machine
        bool startsOn = c.startsOn;
        EXPECT_EQ(s.switchIsOn(c.row), startsOn);
        s.setSwitch(c.row, !startsOn);
        EXPECT_EQ(store().stringForKey(c.key), startsOn ? "NO" : "YES");
        s.setSwitch(c.row, startsOn);
        EXPECT_EQ(store().stringForKey(c.key), startsOn ? "YES" : "NO");
    }
}

TEST(SettingsSwitches, NoTestKeysShowOnWhileMissing) {
    qvtest::SettingsScreen s("tablet", false);
    for (auto row : {"Dual Core Decoder", "Lock When Enter Background Switch", "Share Servers Switch",
                     "SMB Servers (Auto-Discovery) Switch", "Retina Display Switch"})
        EXPECT_TRUE(s.switchIsOn(row)) << row;
    for (auto row : {"Background Audio", "AVPlayer", "Fullscreen Switch", "iTunes Sharing Switch", "Shake Switch"})
        EXPECT_FALSE(s.switchIsOn(row)) << row;
}

TEST(SettingsSwitches, AutoDiscoverySwitchesPostTheirNotifications) {
    qvtest::SettingsScreen s;
    std::vector<std::string> posted;
    auto& center = kit::NotificationCenter::defaultCenter();
    for (auto name : {"smbAutoServersSwitchValueChanged", "ftpAutoServersSwitchValueChanged"})
        center.addObserver(&posted, name, nullptr, [&](const kit::Notification& n) {
            EXPECT_EQ(n.object, nullptr);
            // The key is written before the notification goes out.
            posted.push_back(n.name + " " +
                             store().stringForKey(n.name == "smbAutoServersSwitchValueChanged"
                                                      ? "smbAutoServersSwitchValue"
                                                      : "ftpAutoServersSwitchValue")
                                 .value_or("-"));
        });
    s.setSwitch("SMB Servers (Auto-Discovery) Switch", false);
    s.setSwitch("FTP Servers (Auto-Discovery) Switch", false);
    s.setSwitch("FTP Servers (Auto-Discovery) Switch", true);
    s.setSwitch("NFS Servers (Auto-Discovery) Switch", false);
    center.removeObserver(&posted);
    EXPECT_THAT(posted, ElementsAre("smbAutoServersSwitchValueChanged NO", "ftpAutoServersSwitchValueChanged NO",
                                    "ftpAutoServersSwitchValueChanged YES"));
}

TEST(SettingsSwitches, DelaySwitchesResetTheDelayEitherWay) {
    qvtest::SettingsScreen s;
    for (auto [row, delayKey] : {std::pair{"Audio Delay", "AudioDelay"}, std::pair{"Subtitle Delay", "Subtitle Delay"}})
        for (bool on : {true, false}) {
            store().setObject(delayKey, kit::Value("5"));
            s.setSwitch(row, on);
            EXPECT_EQ(store().stringForKey(delayKey), "0") << row;
        }
    EXPECT_EQ(store().stringForKey("Audio Delay Set"), "NO");
}

TEST(SettingsSwitches, HardwareDecodingIsSavedAtOnce) {
    qvtest::SettingsScreen s;
    s.setSwitch("AVPlayer", false);
    auto saved = kit::Value::readFile(store().filePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["AVPlayer"], kit::Value("NO"));
}

TEST(SettingsSwitches, ShakeStoresABooleanNumber) {
    qvtest::SettingsScreen s;
    s.setSwitch("Shake Switch", true);
    EXPECT_EQ(store().objectForKey("ShakeSwitchValue"), kit::Value(true));
    s.setSwitch("Shake Switch", false);
    EXPECT_EQ(store().objectForKey("ShakeSwitchValue"), kit::Value(false));
}

TEST(SettingsSwitches, ITunesSyncMovesTheLibraryAndSaysSo) {
    qvtest::SettingsScreen s;
    auto privateRoot = DocumentDirectory::privateRoot();
    std::filesystem::create_directories(privateRoot);
    qvtest::writeFile(privateRoot + "/movie.mp4", "x");
    s.setSwitch("iTunes Sharing Switch", true);
    EXPECT_EQ(store().stringForKey("iTunes Sharing Switch"), "YES");
    EXPECT_TRUE(std::filesystem::exists(DocumentDirectory::sharedRoot() + "/movie.mp4"));
    EXPECT_TRUE(std::filesystem::exists(DocumentDirectory::sharedRoot() + "/_Configure_/.Password.plist"));
    auto alert = s.d.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "iTunes Sync Enabled");
    EXPECT_EQ(alert->message(), "Files are moved from private folder to documents!\n");
    EXPECT_EQ(alert->delegate(), nullptr);
    s.d.pressAlertButton("OK");
    s.setSwitch("iTunes Sharing Switch", false);
    EXPECT_EQ(store().stringForKey("iTunes Sharing Switch"), "NO");
    EXPECT_TRUE(std::filesystem::exists(privateRoot + "/movie.mp4"));
    EXPECT_TRUE(std::filesystem::exists(DocumentDirectory::sharedRoot() + "/_Configure_/.Password.plist"));
    EXPECT_EQ(s.d.alert()->title(), "iTunes Sync Disabled");
}

TEST(SettingsControls, AudioBoostSliderShowsAndStoresItsValue) {
    qvtest::SettingsScreen s;
    s.cell("Audio Boost");
    EXPECT_EQ(s.screen->audioBoostLabel()->text(), "100%");
    s.d.slide(*s.screen->audioBoost(), 200);
    EXPECT_EQ(s.screen->audioBoostLabel()->text(), "400%");
    EXPECT_EQ(store().objectForKey("AudioBoost"), kit::Value(200.0));
    s.d.slide(*s.screen->audioBoost(), 50);
    EXPECT_EQ(s.screen->audioBoostLabel()->text(), "100%");
    EXPECT_EQ(store().objectForKey("AudioBoost"), kit::Value(50.0));
}

TEST(SettingsControls, HomePageGetsASchemeWhenItHasNone) {
    struct Case {
        std::string_view typed, stored;
    };
    for (auto c : {Case{"example.org", "http://example.org"}, Case{"https://example.org", "https://example.org"},
                   Case{"HTTPS://EXAMPLE.ORG", "HTTPS://EXAMPLE.ORG"}, Case{"Http://a.b", "Http://a.b"}}) {
        SCOPED_TRACE(c.typed);
        qvtest::SettingsScreen s;
        auto* field = s.screen->homepageField();
        s.cell("Homepage Setting");
        EXPECT_EQ(field->text(), std::string(settings::kStartPageAddress));
        s.d.clearText(*field);
        s.d.typeText(*field, c.typed);
        EXPECT_EQ(store().stringForKey("HomePageOpt"), "0");
        field->resignFirstResponder();
        s.d.settle();
        EXPECT_EQ(store().stringForKey("currentURL"), c.stored);
        EXPECT_EQ(store().stringForKey("HomePageOpt"), "1");
    }
}

TEST(SettingsHelp, SheetOpensPagesAndFeedbackMail) {
    struct Case {
        std::string_view button;
        std::string_view url;
    };
    for (auto c : {Case{"Online Help", settings::kOnlineHelpAddress}, Case{"Twitter", settings::kTwitterPageAddress},
                   Case{"Facebook", settings::kFacebookPageAddress},
                   Case{"Write a Review", settings::kReviewPageAddress}}) {
        qvtest::SettingsScreen s;
        s.d.tap(*s.d.button("Help"));
        auto sheet = s.d.actionSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Online Help", "Email Feedback", "Twitter",
                                                                    "Facebook", "Write a Review", "Cancel"}));
        s.d.pressActionSheetButton(c.button);
        EXPECT_THAT(s.openedURLs, ElementsAre(std::string(c.url)));
    }
    qvtest::SettingsScreen s;
    s.d.tap(*s.d.button("Help"));
    s.d.pressActionSheetButton("Cancel");
    EXPECT_TRUE(s.openedURLs.empty());
}

TEST(SettingsHelp, FeedbackGoesThroughTheMailComposer) {
    qvtest::SettingsScreen s;
    std::vector<kit::MailMessage> sent;
    kit::MailComposeViewController::setMailSender([&](const kit::MailMessage& m) {
        sent.push_back(m);
        return true;
    });
    s.d.tap(*s.d.button("Help"));
    s.d.pressActionSheetButton("Email Feedback");
    auto* composer = s.d.screen<kit::MailComposeViewController>();
    ASSERT_TRUE(composer);
    std::string version = s.screen->sections()[12].rows[0].title.substr(std::string("Quorivista ").size());
    EXPECT_EQ(composer->message().subject, "Feedback about Quorivista (" + version + ")");
    EXPECT_EQ(composer->message().to, std::vector<std::string>{std::string(settings::kFeedbackRecipient)});
    EXPECT_EQ(composer->message().body, "");
    s.d.tapBarItem("Send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(s.d.screen<kit::MailComposeViewController>());
    EXPECT_EQ(s.d.screen<QuorivistaAboutViewController>(), s.screen.get());
    // Cancelled: closed the same way, nothing sent.
    s.d.tap(*s.d.button("Help"));
    s.d.pressActionSheetButton("Email Feedback");
    s.d.tapBarItem("Cancel");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(s.d.screen<QuorivistaAboutViewController>(), s.screen.get());
    EXPECT_TRUE(s.openedURLs.empty());
    kit::MailComposeViewController::setMailSender(nullptr);
}

TEST(SettingsHelp, FeedbackWithoutAComposerOpensAMailtoAddress) {
    qvtest::SettingsScreen s;
    // No display: the desktop's mail client cannot be shown.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_FALSE(kit::MailComposeViewController::canSendMail());
    s.d.tap(*s.d.button("Help"));
    s.d.pressActionSheetButton("Email Feedback");
    ASSERT_EQ(s.openedURLs.size(), 1u);
    EXPECT_EQ(s.openedURLs[0],
              "mailto:support@quorivista.org?cc=&subject=Feedback%20about%20Quorivista&body=");
}

TEST(SettingsHelp, TheHelpButtonClosesItsOwnSheetAndLeavingClosesIt) {
    qvtest::SettingsScreen s;
    s.screen->helpAction(nullptr);
    s.d.settle();
    ASSERT_TRUE(s.d.actionSheet());
    s.screen->helpAction(nullptr);
    s.d.settle();
    EXPECT_FALSE(s.d.actionSheet());
    EXPECT_TRUE(s.openedURLs.empty());
    s.screen->helpAction(nullptr);
    s.d.settle();
    s.nav->pushViewController(std::make_shared<kit::ViewController>(), false);
    s.d.settle();
    EXPECT_FALSE(s.d.actionSheet());
}

TEST(CreditsPage, OpensWithTheRowTitleAndTheCreditsText) {
    qvtest::SettingsScreen s;
    s.tapRow("Credits");
    auto* credits = s.d.screen<CreditsViewController>();
    ASSERT_TRUE(credits);
    EXPECT_EQ(s.d.title(), "Credits");
    auto* text = credits->creditsTextView();
    EXPECT_THAT(text->text(), ::testing::HasSubstr("libVLC"));
    EXPECT_THAT(text->text(), ::testing::HasSubstr("GNU Lesser General Public License"));
    EXPECT_FALSE(text->isEditable());
    EXPECT_EQ(text->cornerRadius(), 8);
    s.d.rotate(kit::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(text->cornerRadius(), 8);
    EXPECT_THAT(text->text(), ::testing::HasSubstr("libVLC"));
}

TEST(SizeForImageCell, KeepsItsFramesWhateverItsWidth) {
    struct Case {
        std::string_view device;
        kit::Rect text, detail;
    };
    for (auto& c : {Case{"phone:320x568", {63, 0, 380, 47}, {63, 43, 200, 15}},
                    Case{"tablet", {70, 0, 730, 47}, {70, 43, 200, 17}}}) {
        SCOPED_TRACE(c.device);
        qvtest::UIEnvironment env(c.device);
        for (double width : {320.0, 1024.0}) {
            sizeForImageCell cell(kit::TableViewCellStyle::Subtitle, "Cell");
            cell.setFrame({0, 0, width, 60});
            cell.layoutSubviews();
            EXPECT_EQ(cell.imageView()->frame(), kit::Rect(5, 5, 50, 50));
            EXPECT_EQ(cell.textLabel()->frame(), c.text);
            EXPECT_EQ(cell.detailTextLabel()->frame(), c.detail);
        }
    }
}
