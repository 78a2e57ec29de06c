#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/CheckMarkListController.h"
#include "app/settings/CheckMarkLists.h"
#include "app/settings/GesturesSettingController.h"
#include "app/settings/SubtitleFontSizeController.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Slider.h"
#include "kit/ui/TableView.h"
#include "tests/settings/SettingsFixture.h"

namespace {

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }

// Rows of the front table that carry the check mark.
std::vector<int> markedRows(kit::testing::Driver& d) {
    std::vector<int> rows;
    auto table = d.tableView();
    for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
        d.scrollToRow({0, r}, table.get());
        if (table->cellForRowAtIndexPath({0, r})->accessoryType() == kit::TableViewCellAccessoryType::Checkmark)
            rows.push_back(r);
    }
    return rows;
}

std::string rowText(kit::testing::Driver& d, int row) {
    auto table = d.tableView();
    d.scrollToRow({0, row}, table.get());
    return table->cellForRowAtIndexPath({0, row})->textLabel()->text();
}

// Every display text translated, so that a stored translation could never match a row.
struct Translated {
    Translated() {
        std::string table;
        for (auto& list : checkmark::lists())
            for (auto& c : list.choices) table += "\"" + c.display + "\" = \"<" + c.display + ">\";\n";
        for (auto text : {" seconds", "Never", "60 seconds"}) table += "\"" + std::string(text) + "\" = \"<" + text + ">\";\n";
        kit::StringTable::loadFromText(table);
    }
    ~Translated() { kit::StringTable::loadFromText(""); }
    static std::string of(std::string_view english) { return "<" + std::string(english) + ">"; }
};

struct PickerCase {
    std::string_view label;      // the settings row
    std::string_view className;  // the picker it pushes
    std::string_view key;
    int row;
    std::string_view stored;
    std::string_view shown;  // the settings row's detail afterwards, translated parts marked <>
    std::vector<std::pair<std::string_view, std::string_view>> alsoStored = {};
};

const std::vector<PickerCase>& pickerCases() {
    static const std::vector<PickerCase> cases = {
        {"Audio Index", "AudioIndexListController", "Audio Index", 3, "3", "<3>"},
        {"Audio Channels", "AudioChannelsListController", "Audio Channels", 4, "Reverse stereo", "<Reverse stereo>"},
        {"TV-Out", "TVOutListController", "TV-Out Index", 0, "None", "<None>"},
        {"TV-Out Resolution", "TVOutResolutionListController", "TV-Out Resolution", 13, "1920*1080", "<1920*1080>"},
        {"Aspect Ratio", "AspectRatioController", "Aspect Ratio", 10, "1:1", "<1:1>"},
        {"Color Space", "ColorSpaceViewController", "Color Space", 2, "BT.709", "<BT.709>"},
        {"Network Caching Level", "NetWorkCacheViewController", "Network Caching", 5, "Network Caching Level Highest",
         "<Network Caching Level Highest>"},
        {"Subtitle Index", "SubtitleIndexListController", "Subtitle Index", 1, "Subtitle Off", "<Subtitle Off>"},
        {"Encoding", "SRTEncodeListController", "SRT Encode", 40, "VISCII", "<VISCII>"},
        {"Font", "SubtitleFontListController", "Subtitle Font", 98, "Zapfino", "<Zapfino>"},
        {"Color", "SubtitleColorListController", "Subtitle Color", 6, "Red", "<Red>",
         {{"Subtitle Color Value", "16711680"}, {"Subtitle ColorIndex", "6"}}},
        {"Outline Color", "OutlineColorListViewController", "Outline Color", 7, "Cyan", "<Cyan>",
         {{"Outline ColorIndex", "7"}}},
        {"Auto Repeat", "LoopListController", "Loop Index", 3, "Once", "<Once>"},
        {"Fast Forward", "FastForwardController", "Fast Forward", 1, "5", "5< seconds>"},
        {"Fast Rewind", "FastRewindController", "Fast Rewind", 10, "300", "300< seconds>"},
        {"Start Playing", "StartPlayingController", "Start Playing", 0, "From Beginning", "<From Beginning>"},
        {"Playback Control Time Out", "HUDDisappearTimeController", "HUDDisappearTime", 6, "Never", "<Never>"},
        {"Main Window Sorting", "MainViewSetting", "Main Window Sorting", 2, "Local Files Only", "<Local Files Only>"},
    };
    return cases;
}

}  // namespace

TEST(CheckMarkPickers, EachStoresTheEnglishChoiceAndMarksItUnderAnotherLanguage) {
    Translated language;
    qvtest::SettingsScreen s;
    for (auto& c : pickerCases()) {
        SCOPED_TRACE(c.label);
        s.tapRow(c.label);
        auto* picker = s.d.screen<CheckMarkListController>();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->className(), c.className);
        EXPECT_EQ(picker->title(), "");
        s.d.tapRow({0, c.row});
        EXPECT_EQ(store().stringForKey(c.key), c.stored);
        for (auto& [key, value] : c.alsoStored) EXPECT_EQ(store().stringForKey(key), value) << key;
        EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(c.row));
        EXPECT_EQ(rowText(s.d, c.row).front(), '<');
        s.back();
        EXPECT_EQ(s.detail(c.label), c.shown);
        // The same instance comes back, still marking the stored choice.
        s.tapRow(c.label);
        EXPECT_EQ(s.d.screen<CheckMarkListController>(), picker);
        EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(c.row));
        s.back();
    }
}

TEST(CheckMarkPickers, ListsHoldTheirChoicesInOrder) {
    struct Case {
        std::string_view className;
        std::size_t rows;
        std::string_view first, last;
    };
    for (auto c : {Case{"SRTEncodeListController", 41, "Default", "VISCII"},
                   Case{"SubtitleFontListController", 99, "Default", "Zapfino"},
                   Case{"SubtitleColorListController", 17, "Default", "Aqua"},
                   Case{"OutlineColorListViewController", 9, "Turn off", "Blue"},
                   Case{"TVOutResolutionListController", 15, "Default", "1920*1200"},
                   Case{"FastForwardController", 11, "2", "300"},
                   Case{"GesturesSettingController", 17, "None", "Decrease Playback Speed"}}) {
        auto& list = checkmark::list(c.className);
        EXPECT_EQ(list.choices.size(), c.rows) << c.className;
        EXPECT_EQ(list.choices.front().display, c.first) << c.className;
        EXPECT_EQ(list.choices.back().display, c.last) << c.className;
    }
    EXPECT_EQ(checkmark::list("SubtitleFontListController").reuseIdentifier, "FontIdentifier");
    EXPECT_EQ(checkmark::list("SubtitleColorListController").choices[4].value, "16777215");
}

TEST(CheckMarkPickers, FillValuesAreStoredAndMarkedOnOpening) {
    struct Case {
        std::string_view label, key, fill;
        int row;
    };
    qvtest::SettingsScreen s;
    for (auto c : {Case{"Start Playing", "Start Playing", "Where Left Off", 1},
                   Case{"Aspect Ratio", "Aspect Ratio", "Default", 0},
                   Case{"Color Space", "Color Space", "Default", 0},
                   Case{"TV-Out Resolution", "TV-Out Resolution", "Default", 0}}) {
        SCOPED_TRACE(c.label);
        store().removeObjectForKey(c.key);
        s.tapRow(c.label);
        EXPECT_EQ(store().stringForKey(c.key), c.fill);
        EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(c.row));
        s.back();
    }
}

TEST(CheckMarkPickers, WithoutAStoredValueNothingIsMarkedAndRowZeroWritesNothing) {
    qvtest::SettingsScreen s;
    store().removeObjectForKey("Audio Index");
    auto picker = s.screen->picker("AudioIndexListController");
    s.nav->pushViewController(picker, false);
    s.d.settle();
    EXPECT_TRUE(markedRows(s.d).empty());
    s.d.tapRow({0, 0});
    EXPECT_FALSE(store().hasKey("Audio Index"));
    s.d.tapRow({0, 2});
    EXPECT_EQ(store().stringForKey("Audio Index"), "2");
    s.d.tapRow({0, 0});
    EXPECT_EQ(store().stringForKey("Audio Index"), "Default");
    EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(0));
}

TEST(CheckMarkPickers, TheSubtitleColourTellsWhiteFromDefault) {
    qvtest::SettingsScreen s;
    s.tapRow("Color");
    s.d.tapRow({0, 4});
    EXPECT_EQ(store().stringForKey("Subtitle Color"), "White");
    EXPECT_EQ(store().stringForKey("Subtitle Color Value"), "16777215");
    EXPECT_EQ(store().stringForKey("Subtitle ColorIndex"), "4");
    s.back();
    s.tapRow("Color");
    EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(4));
    s.d.tapRow({0, 0});
    EXPECT_EQ(store().stringForKey("Subtitle Color"), "Default");
    EXPECT_EQ(store().stringForKey("Subtitle Color Value"), "16777215");
    EXPECT_EQ(store().stringForKey("Subtitle ColorIndex"), "0");
}

TEST(CheckMarkPickers, TVOutShowsAStoredNoneAsTurnOff) {
    qvtest::SettingsScreen s;
    store().setObject("TV-Out Index", kit::Value("None"));
    s.tapRow("TV-Out");
    EXPECT_EQ(rowText(s.d, 0), "Turn off");
    EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(0));
}

TEST(GesturePicker, EditsTheGestureItWasOpenedFor) {
    Translated language;
    qvtest::SettingsScreen s;
    struct Case {
        std::string_view gesture;
        int row;
        std::string_view action;
    };
    for (auto c : {Case{"1 Finger Tap", 3, "Pause/Play"}, Case{"2 Finger Tap", 12, "Enable/Disable Gestures"},
                   Case{"2 Finger Swipe Down", 0, "None"}, Case{"3 Finger Tap", 16, "Decrease Playback Speed"}}) {
        SCOPED_TRACE(c.gesture);
        s.cell(c.gesture);  // building the row stores the gesture's default
        auto before = store().dictionaryRepresentation();
        s.tapRow(c.gesture);
        auto* picker = s.d.screen<GesturesSettingController>();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->defaultsKeys(), c.gesture);
        // The gesture's own stored action is marked, not the one edited before.
        auto stored = before[c.gesture].str();
        auto& actions = checkmark::gestureActions();
        int storedRow = int(std::find(actions.begin(), actions.end(), stored) - actions.begin());
        EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(storedRow));
        s.d.tapRow({0, c.row});
        if (storedRow != c.row) {
            EXPECT_EQ(store().stringForKey(c.gesture), c.action);
        }
        EXPECT_THAT(markedRows(s.d), ::testing::ElementsAre(c.row));
        // No other gesture changed.
        for (auto& [key, value] : before.dict())
            if (key != c.gesture && key.find("Finger") != std::string::npos) {
                EXPECT_EQ(store().objectForKey(key), value) << key;
            }
        s.back();
        EXPECT_EQ(s.detail(c.gesture), Translated::of(c.action));
    }
}

TEST(GesturePicker, AnUnknownStoredActionMarksNothing) {
    qvtest::SettingsScreen s;
    s.tapRow("1 Finger Tap");
    s.back();
    store().setObject("1 Finger Double Tap", kit::Value("Jump"));
    s.tapRow("1 Finger Double Tap");
    EXPECT_TRUE(markedRows(s.d).empty());
    s.d.tapRow({0, 1});  // the row marked for the gesture before: nothing is written
    EXPECT_EQ(store().stringForKey("1 Finger Double Tap"), "Jump");
    s.d.tapRow({0, 2});
    EXPECT_EQ(store().stringForKey("1 Finger Double Tap"), "Change Display Size");
}

TEST(SubtitleSize, LeavingStoresTheRoundedSliderValue) {
    qvtest::SettingsScreen s;
    EXPECT_EQ(s.detail("Size"), "16");
    s.tapRow("Size");
    auto* size = s.d.screen<SubtitleFontSizeController>();
    ASSERT_TRUE(size);
    auto slider = size->sizeSlider();
    EXPECT_EQ(slider->value(), 16);
    EXPECT_EQ(slider->minimumValue(), 12);
    EXPECT_EQ(slider->maximumValue(), 40);
    EXPECT_EQ(slider->frame().origin, (kit::Point{50, 70}));
    EXPECT_EQ(slider->frame().width(), s.nav->view()->bounds().width() - 40);
    EXPECT_EQ(size->sampleLabel()->font().pointSize(), 24);
    std::string last = "16";
    for (float value : {12.6f, 39.4f, 40.0f}) {
        s.d.slide(*slider, value);
        float moved = slider->value();
        EXPECT_NEAR(size->sampleLabel()->font().pointSize(), moved + 8, 1e-4);
        EXPECT_EQ(store().stringForKey("Subtitle FontSize"), last);  // nothing while it moves
        s.back();
        last = std::to_string(int(moved + 0.5f));
        EXPECT_EQ(store().stringForKey("Subtitle FontSize"), last);
        EXPECT_EQ(s.detail("Size"), last);
        s.tapRow("Size");
        EXPECT_EQ(slider->value(), moved);  // built once: the slider stays where it was
    }
}

TEST(SubtitleSize, StartsAtTwentyWithNothingStored) {
    qvtest::UIEnvironment env;
    auto size = std::make_shared<SubtitleFontSizeController>();
    auto nav = env.show(std::make_shared<kit::ViewController>());
    nav->pushViewController(size, false);
    env.driver().settle();
    EXPECT_EQ(size->sizeSlider()->value(), 20);
    EXPECT_EQ(size->sampleLabel()->font(), kit::Font("Arial", 28));
    EXPECT_EQ(size->view()->backgroundColor(), kit::Color::grayColor());  // the first theme pass stores 0 only
    env.driver().rotate(kit::DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(size->sizeSlider()->frame().origin, (kit::Point{20, 50}));
}
