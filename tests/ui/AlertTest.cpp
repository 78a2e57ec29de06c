#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TextField.h"
#include "tests/support/UIEnvironment.h"

using ::testing::ElementsAre;

namespace {

class Prompts : public kit::ViewController, public kit::AlertViewDelegate, public kit::ActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(kit::AlertView& a, int i) override {
        calls.push_back("clicked " + std::to_string(a.tag()) + " " + std::to_string(i));
        if (a.alertViewStyle() != kit::AlertViewStyle::Default) {
            for (int f = 0; auto field = a.textFieldAtIndex(f); ++f) texts.push_back(field->text());
        }
    }
    void willPresentAlertView(kit::AlertView&) override { calls.push_back("willPresent"); }
    void didPresentAlertView(kit::AlertView&) override { calls.push_back("didPresent"); }
    void alertViewWillDismissWithButtonIndex(kit::AlertView&, int i) override {
        calls.push_back("willDismiss " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(kit::AlertView&, int i) override {
        calls.push_back("didDismiss " + std::to_string(i));
    }
    bool alertViewShouldEnableFirstOtherButton(kit::AlertView& a) override {
        return !a.textFieldAtIndex(0) || a.textFieldAtIndex(0)->text().size() >= 4;
    }
    void actionSheetClickedButtonAtIndex(kit::ActionSheet& s, int i) override {
        calls.push_back("sheet " + s.buttonTitleAtIndex(i) + " " + std::to_string(i));
    }
    std::vector<std::string> calls, texts;
};

struct Fixture {
    qvtest::UIEnvironment env;
    std::shared_ptr<Prompts> screen = std::make_shared<Prompts>();
    std::shared_ptr<kit::NavigationController> nav = env.show(screen);
    kit::testing::Driver& d = env.driver();
};

}  // namespace

TEST(AlertView, ButtonIndicesTagsAndTheDelegateOrder) {
    Fixture f;
    auto a = std::make_shared<kit::AlertView>("Review", "Rate it?", f.screen.get(), std::nullopt,
                                              std::vector<std::string>{"Review later", "Review now"});
    a->setTag(1);
    EXPECT_EQ(a->cancelButtonIndex(), -1);
    EXPECT_EQ(a->firstOtherButtonIndex(), 0);
    a->show();
    f.d.settle();
    f.d.pressAlertButton("Review now");
    EXPECT_THAT(f.screen->calls, ElementsAre("willPresent", "didPresent", "clicked 1 1", "willDismiss 1", "didDismiss 1"));
    EXPECT_FALSE(f.d.alert());

    auto b = std::make_shared<kit::AlertView>("Warning", "Delete?", f.screen.get(), "Cancel", std::vector<std::string>{"OK"});
    EXPECT_EQ(b->cancelButtonIndex(), 0);
    EXPECT_EQ(b->buttonTitleAtIndex(1), "OK");
    b->setTag(7);
    b->show();
    f.screen->calls.clear();
    // Closing in code makes the dismissal calls but no click.
    b->dismissWithClickedButtonIndexAnimated(0, true);
    EXPECT_THAT(f.screen->calls, ElementsAre("willDismiss 0", "didDismiss 0"));
}

TEST(AlertView, StylesGiveTheirTextFields) {
    struct Case {
        kit::AlertViewStyle style;
        int fields;
        bool secondSecure, firstSecure;
    };
    for (auto c : {Case{kit::AlertViewStyle::Default, 0, false, false}, Case{kit::AlertViewStyle::PlainTextInput, 1, false, false},
                   Case{kit::AlertViewStyle::SecureTextInput, 1, false, true},
                   Case{kit::AlertViewStyle::LoginAndPasswordInput, 2, true, false}}) {
        kit::AlertView a("t", std::nullopt, nullptr, "Cancel", {"OK"});
        a.setAlertViewStyle(c.style);
        int n = 0;
        while (a.textFieldAtIndex(n)) ++n;
        EXPECT_EQ(n, c.fields);
        if (n > 0) {
            EXPECT_EQ(a.textFieldAtIndex(0)->isSecureTextEntry(), c.firstSecure);
        }
        if (n > 1) {
            EXPECT_EQ(a.textFieldAtIndex(1)->isSecureTextEntry(), c.secondSecure);
        }
    }
}

TEST(AlertView, LoginFieldsAreTypedAndTheFirstOtherButtonFollowsTheDelegate) {
    Fixture f;
    auto a = std::make_shared<kit::AlertView>("Username & Password:", std::nullopt, f.screen.get(), "Cancel",
                                              std::vector<std::string>{"OK"});
    a->setAlertViewStyle(kit::AlertViewStyle::LoginAndPasswordInput);
    a->show();
    f.d.settle();
    EXPECT_FALSE(a->isButtonEnabled(1));
    EXPECT_THROW(f.d.pressAlertButton("OK"), kit::testing::DriverError);
    f.d.typeText(*f.d.textField(0), "anna");
    f.d.typeText(*f.d.textField(1), "s3cret");
    EXPECT_TRUE(a->isButtonEnabled(1));
    EXPECT_THAT(f.d.dumpScreen(), ::testing::HasSubstr("secure field \"s3cret\""));
    f.d.pressAlertButton("OK");
    EXPECT_THAT(f.screen->texts, ElementsAre("anna", "s3cret"));
    EXPECT_EQ(kit::Responder::firstResponder(), nullptr);  // the fields gave up the keyboard
}

TEST(ActionSheet, IndicesPutDestructiveFirstAndCancelLast) {
    Fixture f;
    auto s = std::make_shared<kit::ActionSheet>(std::nullopt, f.screen.get(), "Cancel", "Delete",
                                                std::vector<std::string>{"Rename", "Open in"});
    EXPECT_EQ(s->destructiveButtonIndex(), 0);
    EXPECT_EQ(s->cancelButtonIndex(), 3);
    EXPECT_EQ(s->firstOtherButtonIndex(), 1);
    s->showInView(f.screen->view().get());
    f.d.settle();
    f.d.pressActionSheetButton("Open in");
    EXPECT_THAT(f.screen->calls, ElementsAre("sheet Open in 2"));
}

TEST(ActionSheet, FromABarItemOnATabletATapOutsidePressesCancel) {
    Fixture f;
    auto item = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Action);
    f.screen->navigationItem()->setRightBarButtonItem(item);
    f.d.settle();
    auto s = std::make_shared<kit::ActionSheet>("Share", f.screen.get(), "Cancel", std::nullopt,
                                                std::vector<std::string>{"Add Bookmark"});
    s->showFromBarButtonItemAnimated(item.get(), true);
    f.d.settle();
    EXPECT_EQ(s->anchorKind(), kit::ActionSheet::AnchorKind::BarButtonItem);
    EXPECT_TRUE(s->isPopoverStyle());
    // The anchor is the item's place in the navigation bar, at the right end.
    EXPECT_GT(s->anchorRect().x(), 600);
    EXPECT_LT(s->anchorRect().y(), 70);
    f.d.pressActionSheetButton("Cancel");  // not on screen: a tap outside the popover
    EXPECT_THAT(f.screen->calls, ElementsAre("sheet Cancel 1"));
    EXPECT_FALSE(f.d.actionSheet());
}

TEST(ActionSheet, OnAPhoneItShowsItsCancelButton) {
    qvtest::UIEnvironment env("phone");
    auto screen = std::make_shared<Prompts>();
    env.show(screen);
    auto s = std::make_shared<kit::ActionSheet>("Title", screen.get(), "Cancel", std::nullopt,
                                                std::vector<std::string>{"Play", "Copy URL"});
    s->showFromRectInViewAnimated(kit::Rect(0, 100, 320, 44), screen->view().get(), true);
    env.driver().settle();
    EXPECT_FALSE(s->isPopoverStyle());
    env.driver().pressActionSheetButton("Cancel");
    EXPECT_THAT(screen->calls, ElementsAre("sheet Cancel 2"));
}
