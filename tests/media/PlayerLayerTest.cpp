#include <gtest/gtest.h>

#include "kit/media/Player.h"
#include "kit/media/PlayerItem.h"
#include "kit/media/PictureScaler.h"
#include "kit/media/PlayerLayer.h"
#include "tests/media/MediaTestSupport.h"

using kit::PlayerItem;
using kit::PlayerLayer;

namespace {
enum class Colour { Black, Red, Green, Blue, Other };

Colour colourAt(const kit::VideoFrame& f, int x, int y) {
    const std::uint8_t* p = f.pixels.data() + static_cast<std::size_t>(y) * f.stride + static_cast<std::size_t>(x) * 4;
    const int b = p[0], g = p[1], r = p[2];
    if (r < 40 && g < 40 && b < 40) return Colour::Black;
    if (r > 180 && g < 80 && b < 80) return Colour::Red;
    if (g > 90 && r < 80 && b < 80) return Colour::Green;  // ffmpeg's "green" is #008000
    if (b > 180 && r < 80 && g < 80) return Colour::Blue;
    return Colour::Other;
}

// How the layer fits the 160 × 90 picture of red, green and blue bands of 30 rows, top to bottom.
struct FitCase {
    const char* name;
    PlayerLayer::VideoGravity gravity;
    int width, height;
    std::vector<std::tuple<int, int, Colour>> points;
};
const std::vector<FitCase>& fitCases() {
    static const std::vector<FitCase> cases = {
        // Twice as wide as the picture: fitted whole with black bars left and right.
        {"aspect", PlayerLayer::VideoGravity::ResizeAspect, 320, 90,
         {{20, 45, Colour::Black}, {300, 45, Colour::Black}, {160, 10, Colour::Red}, {160, 80, Colour::Blue}}},
        // Filled: scaled by two and cut at the top and bottom, so the middle rows are green.
        {"aspect fill", PlayerLayer::VideoGravity::ResizeAspectFill, 320, 90,
         {{20, 20, Colour::Green}, {300, 70, Colour::Green}, {160, 2, Colour::Red}, {160, 88, Colour::Blue}}},
        // Stretched: every band keeps its rows.
        {"fill", PlayerLayer::VideoGravity::Resize, 320, 90,
         {{20, 10, Colour::Red}, {300, 45, Colour::Green}, {160, 80, Colour::Blue}}},
        // Taller than the picture: bars above and below.
        {"aspect, tall", PlayerLayer::VideoGravity::ResizeAspect, 160, 180,
         {{80, 20, Colour::Black}, {80, 160, Colour::Black}, {80, 50, Colour::Red}, {80, 130, Colour::Blue}}},
    };
    return cases;
}

}  // namespace

class PlayerLayerFrames : public MediaTest {
protected:
    // A player of the file with a layer whose frames the sink collects.
    void open(const std::string& path) {
        item = PlayerItem::playerItemWithURL(fileURL(path));
        player = kit::Player::playerWithPlayerItem(item);
        layer = PlayerLayer::playerLayerWithPlayer(player);
        layer->setFrameSink(sink);
    }
    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<kit::Player> player;
    std::shared_ptr<PlayerLayer> layer;
    std::shared_ptr<qvtest::FrameCollector> sink = std::make_shared<qvtest::FrameCollector>();
};

TEST_F(PlayerLayerFrames, ArriveAtTheSinkWithTheRightSizeAndFit) {
    open(media("bands.mp4", "mp4", {2.0}));

    // The first picture comes while the item is still paused.
    ASSERT_TRUE(waitFor([&] { return sink->newest() != nullptr; }));
    auto native = sink->newest();
    EXPECT_EQ(native->width, 160);
    EXPECT_EQ(native->height, 90);
    EXPECT_GE(native->stride, 160 * 4);
    EXPECT_EQ(colourAt(*native, 80, 10), Colour::Red);
    EXPECT_EQ(colourAt(*native, 80, 45), Colour::Green);
    EXPECT_EQ(colourAt(*native, 80, 80), Colour::Blue);
    EXPECT_TRUE(layer->isReadyForDisplay());

    for (const auto& c : fitCases()) {
        SCOPED_TRACE(c.name);
        layer->setVideoGravity(c.gravity);
        layer->setBounds(c.width, c.height);
        auto f = sink->newest();  // fitted again at once from the paused picture
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->height, c.height);
        for (auto [x, y, colour] : c.points) EXPECT_EQ(colourAt(*f, x, y), colour) << x << "," << y;
    }

    // While playing, pictures keep coming at the layer's size.
    layer->setBounds(0, 0);
    const int before = sink->count();
    player->play();
    waitFor([] { return false; }, 1.0);
    EXPECT_GT(sink->count() - before, 10);
    EXPECT_EQ(sink->newest()->width, 160);

    // A layer without a player lets go of its picture.
    const int clears = sink->clears();
    layer->setPlayer(nullptr);
    EXPECT_EQ(sink->clears(), clears + 1);
    EXPECT_FALSE(layer->isReadyForDisplay());
}

// While the item plays, the pipeline itself makes each picture at the layer's size and fit;
// the layer fits none.
TEST_F(PlayerLayerFrames, ThePipelineMakesThePicturesAtTheLayersSize) {
    open(media("bands.mp4", "mp4", {20.0}));
    ASSERT_TRUE(waitFor([&] { return sink->newest() != nullptr; }));
    player->play();
    for (const auto& c : fitCases()) {
        SCOPED_TRACE(c.name);
        layer->setVideoGravity(c.gravity);
        layer->setBounds(c.width, c.height);
        // Pictures made before the change may still be on their way; after them, eight in a row
        // come at the new size from the pipeline.
        auto fitted = layer->picturesFitted();
        int mark = sink->count();
        EXPECT_TRUE(waitFor([&] {
            if (sink->count() < mark + 8) return false;
            if (layer->picturesFitted() == fitted) return true;
            fitted = layer->picturesFitted();
            mark = sink->count();
            return false;
        })) << "the layer kept fitting the pictures itself";
        auto f = sink->newest();
        EXPECT_EQ(f->width, c.width);
        EXPECT_EQ(f->height, c.height);
        for (auto [x, y, colour] : c.points) EXPECT_EQ(colourAt(*f, x, y), colour) << x << "," << y;
    }
}

// A fitted picture's frames say where the picture lies between the bars, so that only that
// part is drawn; other fits fill their frames.
TEST_F(PlayerLayerFrames, FittedFramesSayWhereThePictureIs) {
    open(media("bands.mp4", "mp4", {20.0}));
    layer->setBounds(320, 90);
    player->play();
    auto fittedPicture = [&] {
        auto f = sink->newest();
        return f && f->width == 320 && f->pictureWidth > 0 && f->pictureWidth < 320;
    };
    ASSERT_TRUE(waitFor(fittedPicture));
    auto f = sink->newest();
    // The 160 x 90 picture in the middle, a pixel to spare on each side.
    EXPECT_GE(f->pictureX, 77);
    EXPECT_LE(f->pictureX, 80);
    EXPECT_GE(f->pictureWidth, 160);
    EXPECT_LE(f->pictureWidth, 164);
    EXPECT_EQ(f->pictureY, 0);
    EXPECT_EQ(f->pictureHeight, 90);
    EXPECT_EQ(colourAt(*f, 20, 45), Colour::Black);
    EXPECT_EQ(colourAt(*f, 160, 80), Colour::Blue);

    layer->setVideoGravity(PlayerLayer::VideoGravity::ResizeAspectFill);
    ASSERT_TRUE(waitFor([&] {
        auto g = sink->newest();
        return g && g->pictureWidth == 320 && colourAt(*g, 20, 20) == Colour::Green;
    }));
}

TEST(PictureScaler, FillCropKeepsTheLargestCentredPartOfTheTargetsShape) {
    using Crop = kit::gst::PictureScaler::Crop;
    struct Case {
        const char* name;
        int width, height, parN, parD, targetWidth, targetHeight;
        Crop crop;
    };
    const Case cases[] = {
        {"same shape", 1920, 1080, 1, 1, 640, 360, {}},
        {"wider picture: the sides go", 1920, 1080, 1, 1, 1024, 768, {240, 0, 240, 0}},
        {"taller picture: top and bottom go", 160, 90, 1, 1, 320, 90, {0, 22, 0, 22}},
        {"wide pixels count as wide", 720, 576, 64, 45, 1024, 576, {}},
        {"wide pixels, square target", 720, 576, 64, 45, 500, 500, {156, 0, 156, 0}},
        {"no target", 1920, 1080, 1, 1, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Crop crop = kit::gst::PictureScaler::fillCrop(c.width, c.height, c.parN, c.parD, c.targetWidth, c.targetHeight);
        EXPECT_EQ(crop.left, c.crop.left);
        EXPECT_EQ(crop.top, c.crop.top);
        EXPECT_EQ(crop.right, c.crop.right);
        EXPECT_EQ(crop.bottom, c.crop.bottom);
    }
}

TEST_F(PlayerLayerFrames, AudioOnlyItemsShowNothing) {
    open(media("song.m4a", "m4a", {1.0}));
    ASSERT_TRUE(waitFor([&] { return item->status() != PlayerItem::Status::Unknown; }));
    EXPECT_EQ(item->status(), PlayerItem::Status::ReadyToPlay);
    EXPECT_EQ(sink->count(), 0);
}
