#include <gtest/gtest.h>

#include "app/player/OutlineLabel.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "tests/support/TempDir.h"

namespace {

struct Counts {
    int fill = 0;     // pixels of the text colour
    int outline = 0;  // pixels of the outline colour
};

bool near(const kit::Color& a, const kit::Color& b) {
    return std::abs(a.r() - b.r()) < 0.1 && std::abs(a.g() - b.g()) < 0.1 && std::abs(a.b() - b.b()) < 0.1 && a.a() > 0.9;
}

Counts draw(OutlineLabel& label, const kit::Color& fill, const kit::Color& outline) {
    auto img = kit::GraphicsContext::renderView(label);
    Counts c;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            auto p = img->colorAtPixel(x, y);
            if (near(p, fill)) ++c.fill;
            if (near(p, outline)) ++c.outline;
        }
    return c;
}

}  // namespace

// The glyphs are filled in the subtitle colour and ringed in the outline colour; without the
// outline only the fill is drawn.
TEST(OutlineLabelDrawing, FillOverOutlineInTheSettingsColours) {
    qvtest::TestHome home;
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    defaults.setObject(settings::kSubtitleColorIndex, kit::Value("8"));  // yellow
    defaults.setObject(settings::kOutlineColorIndex, kit::Value("8"));   // blue

    OutlineLabel label({0, 0, 200, 60});
    label.setFont(kit::Font::boldSystemFontOfSize(40));
    label.setTextAlignment(kit::TextAlignment::Center);
    label.setText("HOH");
    EXPECT_EQ(label.customTextColor(), kit::Color::yellowColor());

    label.setDrawOutline(true);
    Counts with = draw(label, kit::Color::yellowColor(), kit::Color::blueColor());
    EXPECT_GT(with.fill, 100);
    EXPECT_GT(with.outline, 100);

    label.setDrawOutline(false);
    Counts without = draw(label, kit::Color::yellowColor(), kit::Color::blueColor());
    EXPECT_GT(with.fill, without.fill * 8 / 10) << "the filled glyphs lie over their outline";
    EXPECT_EQ(without.outline, 0);
}
