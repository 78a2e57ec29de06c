#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "kit/foundation/Paths.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/Toolbar.h"

namespace fs = std::filesystem;

namespace {

// Every picture name the program's sources ask for: the texts given to imageNamed and every
// text naming a PNG (names chosen in tables or by a condition).
std::set<std::string> pictureNamesInSources() {
    std::set<std::string> names;
    const std::regex named(R"re(imageNamed\(\s*"([^"]+)"\s*\))re");
    const std::regex png(R"re("([^"%/\\]+\.png)")re");
    for (const char* folder : {"app", "kit", "engine", "lib"}) {
        for (auto& entry : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / folder)) {
            auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            for (const std::regex* re : {&named, &png})
                for (std::sregex_iterator it(s.begin(), s.end(), *re), end; it != end; ++it) names.insert((*it)[1]);
        }
    }
    return names;
}

bool hasInk(const kit::Image& image) {
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.colorAtPixel(x, y).a() > 0.5) return true;
    return false;
}

}  // namespace

TEST(ImageSet, EveryPictureNameInTheSourcesHasItsDrawing) {
    auto names = pictureNamesInSources();
    // The scan finds the names of the home screen, the players and the file manager.
    for (const char* known : {"settings.png", "Play.png", "Pause~ipad.png", "mkv.png", "UIStepperLeft.png", "Selected.png"})
        EXPECT_TRUE(names.count(known)) << known;
    std::vector<std::string> missing;
    for (auto& name : names)
        if (kit::Image::resourcePathForName(name).empty()) missing.push_back(name);
    EXPECT_THAT(missing, ::testing::IsEmpty()) << "names used in the code without a picture in resources/images";
}

TEST(ImageSet, EveryDrawingRendersSharpAtItsSizeAndTwice) {
    int drawings = 0;
    for (auto& entry : fs::directory_iterator(kit::Paths::resources() + "/images")) {
        if (entry.path().extension() != ".svg") continue;
        ++drawings;
        std::string stem = entry.path().stem().string();
        auto image = kit::Image::imageNamed(stem + ".png");
        ASSERT_FALSE(image->isPlaceholder()) << stem;
        EXPECT_TRUE(image->isVector()) << stem;
        EXPECT_EQ(image->scale(), 2) << stem;
        EXPECT_EQ(image->pixelWidth(), int(std::ceil(image->size().width * 2))) << stem;
        EXPECT_TRUE(hasInk(*image)) << stem << " draws nothing";
        // The @2x name and the bare name are the same drawing.
        EXPECT_EQ(kit::Image::resourcePathForName(stem + "@2x.png"), entry.path().string());
        EXPECT_EQ(kit::Image::resourcePathForName(stem), entry.path().string());
    }
    EXPECT_GE(drawings, 40);
}

TEST(ImageSet, DrawingsStaySharpWhenScaledUp) {
    // Drawn four times its size, the pause bars' edges stay crisp: fewer half-covered pixels
    // across them than the same picture's pixels scaled up show.
    auto pause = kit::Image::imageNamed("Pause.png");
    ASSERT_TRUE(pause->isVector());
    auto pixelsOnly = kit::Image::imageWithSurface(pause->surface(), pause->scale());
    auto softAcross = [&](const kit::Image& image) {
        kit::GraphicsContext ctx(image.size(), false, 4);
        ctx.drawImage(image, kit::Rect(kit::Point{}, image.size()));
        auto big = ctx.makeImage();
        int y = big->pixelHeight() / 2, soft = 0;
        for (int x = 0; x < big->pixelWidth(); ++x) {
            double a = big->colorAtPixel(x, y).a();
            if (a > 0.05 && a < 0.95) ++soft;
        }
        return soft;
    };
    EXPECT_LT(softAcross(*pause), softAcross(*pixelsOnly));
}

TEST(ImageSet, AMissingNameIsReportedAndTakesNoRoom) {
    auto missing = kit::Image::imageNamed("no-such-icon.png");
    EXPECT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(kit::Image::resourcePathForName("no-such-icon.png"), "");
    EXPECT_EQ(kit::Image::resourcePathForName("../images/settings.png"), "");
    auto reported = kit::Image::unresolvedNames();
    EXPECT_THAT(reported, ::testing::Contains("no-such-icon.png"));

    // A row keeps no gap for it: the title starts where it would without a picture.
    auto plain = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "a");
    auto withMissing = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "b");
    for (auto& c : {plain, withMissing}) {
        c->setFrame({0, 0, 320, 44});
        c->textLabel()->setText("Holiday");
    }
    withMissing->imageView()->setImage(missing);
    plain->layoutSubviews();
    withMissing->layoutSubviews();
    EXPECT_EQ(withMissing->textLabel()->frame().x(), plain->textLabel()->frame().x());

    // A button lays its title out as without a picture; with no title it shows the name.
    auto button = std::make_shared<kit::Button>(kit::Rect{0, 0, 120, 44});
    button->setTitle("Go");
    auto titled = std::make_shared<kit::Button>(kit::Rect{0, 0, 120, 44});
    titled->setTitle("Go");
    button->setImage(missing);
    EXPECT_EQ(button->titleLabel()->frame(), titled->titleLabel()->frame());
    auto bare = std::make_shared<kit::Button>(kit::Rect{0, 0, 120, 44});
    bare->setImage(missing);
    EXPECT_GT(bare->sizeThatFits({}).width, 40);

    // A bar item shows the name instead, fitted to it.
    auto item = kit::BarButtonItem::withImage(missing);
    EXPECT_FALSE(item->showsImage());
    EXPECT_EQ(item->shownText(), "no-such-icon");
}

TEST(BarItems, TextItemsFitTheirTextOrShortenWithAnEllipsis) {
    auto organize = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Organize);
    auto refresh = kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Refresh);
    auto title = kit::BarButtonItem::withTitle("Downloads");
    auto picture = kit::BarButtonItem::withImage(kit::Image::imageNamed("fullscreen.png"));
    EXPECT_EQ(organize->shownText(), "Organize");
    EXPECT_EQ(refresh->shownText(), "\u21BB");
    EXPECT_TRUE(picture->showsImage());
    EXPECT_EQ(picture->shownText(), "");
    double organizeText = kit::detail::barItemFont(*organize).sizeOfText("Organize").width;
    EXPECT_GE(kit::detail::naturalItemWidth(*organize), organizeText + 20);
    EXPECT_EQ(kit::detail::naturalItemWidth(*picture), 24 + 16);

    // On a phone's toolbar every item gets its natural width.
    auto flexible = kit::BarButtonItem::flexibleSpace();
    std::vector<std::shared_ptr<kit::BarButtonItem>> items{organize, flexible, refresh, flexible, title, flexible, picture};
    auto frames = kit::detail::layoutBarItems(items, {0, 0, 375, 44});
    EXPECT_GE(frames[0].width(), organizeText + 20);
    EXPECT_GE(frames[4].width(), kit::detail::barItemFont(*title).sizeOfText("Downloads").width + 20);
    EXPECT_LE(frames.back().maxX(), 375);

    // Too narrow: the text items give up room (and draw their texts shortened), never past the
    // bar's end; pictures keep their size.
    frames = kit::detail::layoutBarItems(items, {0, 0, 250, 44});
    EXPECT_LT(frames[4].width(), kit::detail::naturalItemWidth(*title));
    EXPECT_GE(frames[4].width(), 44);
    EXPECT_LE(frames.back().maxX(), 250 + 0.5);
    EXPECT_EQ(frames.back().width(), 40);
}

TEST(BarItems, FlexibleSpacesNeedNoGapsOfTheirOwn) {
    // Six items spread by five flexible spaces (the browser's toolbar) fit a phone at their
    // natural widths, each text whole.
    auto flexible = kit::BarButtonItem::flexibleSpace();
    std::vector<std::shared_ptr<kit::BarButtonItem>> items{
        kit::BarButtonItem::withImage(kit::Image::imageNamed("backIcon.png")), flexible,
        kit::BarButtonItem::withImage(kit::Image::imageNamed("forwardIcon.png")), flexible,
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Refresh), flexible,
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Bookmarks), flexible,
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Organize), flexible,
        kit::BarButtonItem::withSystemItem(kit::BarButtonSystemItem::Action)};
    auto frames = kit::detail::layoutBarItems(items, {0, 0, 375, 44});
    for (std::size_t i = 0; i < items.size(); i += 2) {
        EXPECT_EQ(frames[i].width(), kit::detail::naturalItemWidth(*items[i])) << i;
        if (i > 0) EXPECT_GT(frames[i].minX(), frames[i - 2].maxX()) << i;
    }
    EXPECT_LE(frames.back().maxX(), 375 - 8);
    // Items side by side keep a gap between them.
    std::vector<std::shared_ptr<kit::BarButtonItem>> pair{kit::BarButtonItem::withTitle("One"),
                                                          kit::BarButtonItem::withTitle("Two")};
    frames = kit::detail::layoutBarItems(pair, {0, 0, 375, 44});
    EXPECT_EQ(frames[1].minX() - frames[0].maxX(), 8);
}
