#include <gtest/gtest.h>

#include <cmath>

#include "app/settings/QuorivistaAboutViewController.h"
#include "app/settings/SettingsKeys.h"
#include "app/shell/QuorivistaCircularProgressView.h"
#include "app/shell/QuorivistaSubDirViewController.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toolbar.h"
#include "tests/home/HomeFixture.h"
#include "tests/support/UIEnvironment.h"

namespace {

using hometest::Home;

bool near(const kit::Color& c, const kit::Color& want, double tolerance = 0.03) {
    return std::abs(c.r() - want.r()) <= tolerance && std::abs(c.g() - want.g()) <= tolerance &&
           std::abs(c.b() - want.b()) <= tolerance && std::abs(c.a() - want.a()) <= tolerance;
}

std::shared_ptr<kit::Image> draw(double progress) {
    auto view = std::make_shared<QuorivistaCircularProgressView>(kit::Rect(0, 0, 40, 40));
    view->setProgress(float(progress));
    kit::GraphicsContext context({40, 40}, false, 1);
    view->drawRect(view->bounds(), context);
    return context.makeImage();
}

}  // namespace

// The pie grows from twelve o'clock in the direction of the platform's clockwise arc, which on a
// screen whose y axis points down runs through nine o'clock first.
TEST(HomeViews, TheCircularProgressFillsAPieOverAFaintDisc) {
    qvtest::UIEnvironment env;
    const kit::Color white = kit::Color::whiteColor(), faint(0, 0, 0, 0.2);
    struct Case {
        double progress;
        bool upperLeft, lowerLeft, lowerRight, upperRight;
    };
    for (auto c : {Case{0, false, false, false, false}, Case{0.25, true, false, false, false},
                   Case{0.5, true, true, false, false}, Case{1, true, true, true, true}}) {
        SCOPED_TRACE(c.progress);
        auto image = draw(c.progress);
        ASSERT_TRUE(image);
        auto expect = [&](int x, int y, bool filled) {
            EXPECT_TRUE(near(image->colorAtPixel(x, y), filled ? white : faint)) << x << "," << y;
        };
        expect(12, 12, c.upperLeft);
        expect(12, 28, c.lowerLeft);
        expect(28, 28, c.lowerRight);
        expect(28, 12, c.upperRight);
        EXPECT_TRUE(near(image->colorAtPixel(20, 0), white)) << "the rim";
        EXPECT_EQ(image->colorAtPixel(1, 1).a(), 0) << "nothing outside the circle";
    }
}

// With the landscape lock a phone in portrait turns to landscape when the home screen shows, and
// the toolbar lies along the long side, 32 points high.
TEST(HomeViews, TheLandscapeLockTurnsTheHomeScreenOnAPhone) {
    Home h("phone");
    Home::set(settings::kLandscapeLockSwitch, kit::Value("YES"));
    auto& home = h.launch();
    const auto screen = kit::Screen::mainScreen()->bounds();
    const double w = std::min(screen.width(), screen.height()), l = std::max(screen.width(), screen.height());
    EXPECT_TRUE(kit::isLandscape(home.interfaceOrientation()));
    const auto frame = home.toolBar->frame();
    EXPECT_EQ(frame.height(), 32);
    EXPECT_EQ(frame.width(), l);
    EXPECT_EQ(frame.y(), w - 32);
    EXPECT_EQ(h.navigation().view()->bounds().width(), l);
}

// "ColorScheme" colours the screen and both lines of every row; other numbers leave them alone.
TEST(HomeViews, TheColourSchemeColoursTheScreenAndItsRows) {
    struct Case {
        long long scheme;
        std::optional<kit::Color> background, text;
    };
    const std::vector<Case> cases{
        {0, kit::Color::whiteColor(), kit::Color::blackColor()},
        {1, kit::Color::blackColor(), kit::Color::whiteColor()},
        {2, kit::Color::grayColor(), kit::Color::blackColor()},
        {3, kit::Color::scrollViewTexturedBackgroundColor(), kit::Color::blackColor()},
        {7, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        Home h;
        Home::set(settings::kColorScheme, kit::Value(c.scheme));
        Home::set("informationArray",
                  kit::Value::array({kit::Value::dictionary({{"serverAddress", "nas.lan"}, {"userName", ""}})}));
        h.make("clip.mkv");
        auto& home = h.launch();
        const kit::Label plain;
        for (int section : {0, 1}) {
            h.driver().scrollToRow({section, 0}, &h.table());
            auto cell = h.table().cellForRowAtIndexPath({section, 0});
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->textColor(), c.text.value_or(plain.textColor()));
            EXPECT_EQ(cell->detailTextLabel()->textColor(), c.text.value_or(plain.textColor()));
            if (c.background) {
                EXPECT_EQ(cell->backgroundColor(), c.background);
            }
        }
        if (c.background) {
            EXPECT_EQ(home.view()->backgroundColor(), c.background);
        }
    }
}

TEST(HomeViews, TheSettingsButtonOpensTheSettingsScreen) {
    Home h;
    h.make("Movies", true);
    h.launch();
    h.driver().tapButton("settings");
    EXPECT_NE(h.topAs<QuorivistaAboutViewController>(), nullptr);
    h.navigation().popToRootViewControllerAnimated(false);
    h.driver().settle();
    h.driver().tapRowTitled("Movies", &h.table());
    ASSERT_NE(h.topAs<QuorivistaSubDirViewController>(), nullptr);
    h.driver().tapButton("settings");
    EXPECT_NE(h.topAs<QuorivistaAboutViewController>(), nullptr);
}

// On a phone the toolbar is 44 points high in portrait and 32 in landscape, along the bottom at
// full width, and the table's bottom inset follows it.
TEST(HomeViews, TheToolbarFollowsARotation) {
    Home h("phone");
    auto& home = h.launch();
    auto check = [&](double height) {
        const auto parent = h.navigation().view()->bounds();
        const auto frame = home.toolBar->frame();
        EXPECT_EQ(frame.height(), height);
        EXPECT_EQ(frame.width(), parent.width());
        EXPECT_EQ(frame.y(), parent.height() - height);
        EXPECT_FALSE(home.toolBar->isHidden());
        EXPECT_EQ(h.table().contentInset().bottom, height);
    };
    check(44);
    h.driver().rotate(kit::DeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(kit::isLandscape(home.interfaceOrientation()));
    check(32);
    h.driver().rotate(kit::DeviceOrientation::Portrait);
    check(44);
}
