#include <atomic>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/MediaPlayer.h"
#include "engine/VideoDisplay.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/MediaFiles.h"

namespace enginetest {
namespace {

using engine::Media;
using engine::MediaPlayer;

// A sink shown in a view of a size (points) the test sets while frames come.
class SizedSink : public FrameCollector {
public:
    void setSize(double w, double h) {
        width = w;
        height = h;
    }
    kit::Size displaySize() const override { return {width.load(), height.load()}; }

private:
    std::atomic<double> width{0}, height{0};
};

struct Picture {
    int width, height;
    int leftStripe, rightStripe;  // at a sixteenth of the width in from each side
};

Picture pictureOf(const kit::VideoFrame& f) {
    return {f.width, f.height, qvtest::stripeAt(f, f.width / 16, f.height / 2),
            qvtest::stripeAt(f, f.width - 1 - f.width / 16, f.height / 2)};
}

class VideoOutputTest : public EngineTest {
protected:
    // Plays the clip into a sink of that size; true once frames come.
    bool play(const std::string& path, double width, double height) {
        sink->setSize(width, height);
        player = std::make_unique<MediaPlayer>();
        player->setDrawable(sink);
        player->setMedia(Media::mediaWithPath(path));
        player->play();
        return runUntil([&] { return sink->count() > 3; }, 15);
    }
    // A 1280 x 720 clip of the eight stripes.
    std::string stripes(double seconds) {
        const std::string clip = dir / "stripes.mkv";
        qvtest::StripesSpec spec;
        spec.seconds = seconds;
        qvtest::makeStripes(clip, spec);
        return clip;
    }
    // Waits for a frame of that size and returns what it shows.
    Picture frameOfSize(int width, int height) {
        runUntil([&] {
            auto f = sink->newest();
            return f && f->width == width && f->height == height;
        }, 10);
        auto f = sink->newest();
        return f ? pictureOf(*f) : Picture{0, 0, -1, -1};
    }
    std::unique_ptr<MediaPlayer> player;
    std::shared_ptr<SizedSink> sink = std::make_shared<SizedSink>();
};

}  // namespace

TEST(VideoFrameSize, FitsTheViewWithTheAspectAndNeverGrows) {
    using engine::display::frameSizeFor;
    struct Case {
        const char* name;
        unsigned width, height, sarNum, sarDen;
        double viewWidth, viewHeight, scale;
        bool retina;
        unsigned frameWidth, frameHeight;
    };
    const Case cases[] = {
        {"no view: the picture's size", 1280, 720, 1, 1, 0, 0, 1, false, 1280, 720},
        {"fitted by width", 1920, 1080, 1, 1, 768, 1024, 1, false, 768, 432},
        {"fitted by height", 1920, 1080, 1, 1, 1024, 300, 1, false, 532, 300},
        {"a larger view: the picture's size", 320, 240, 1, 1, 1024, 768, 1, false, 320, 240},
        {"wide pixels widen the picture", 720, 576, 64, 45, 2000, 2000, 1, false, 1024, 576},
        {"wide pixels fitted", 720, 576, 64, 45, 640, 640, 1, false, 640, 360},
        {"tall pixels heighten the picture", 720, 480, 8, 9, 2000, 2000, 1, false, 720, 540},
        {"no sample aspect is square", 640, 480, 0, 0, 320, 320, 1, false, 320, 240},
        {"retina: the screen's pixels", 1920, 1080, 1, 1, 768, 1024, 2, true, 1536, 864},
        {"no retina: one pixel per point", 1920, 1080, 1, 1, 768, 1024, 2, false, 768, 432},
        {"no retina, no view: half the picture", 320, 240, 1, 1, 0, 0, 2, false, 160, 120},
        {"retina, larger view: the picture's size", 320, 240, 1, 1, 768, 1024, 2, true, 320, 240},
        {"no retina, larger view: a point per screen pixel", 320, 240, 1, 1, 768, 1024, 2, false, 160, 120},
        {"tiny view: at least two pixels", 1280, 720, 1, 1, 1, 1, 1, false, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = frameSizeFor(c.width, c.height, c.sarNum, c.sarDen, c.viewWidth, c.viewHeight, c.scale, c.retina);
        EXPECT_EQ(s.width, c.frameWidth);
        EXPECT_EQ(s.height, c.frameHeight);
    }
    EXPECT_EQ(frameSizeFor(0, 720, 1, 1, 100, 100, 1, false).width, 0u);
}

// The converter makes the frames at the size the view shows them, and follows the view.
TEST_F(VideoOutputTest, FramesComeAtTheSizeTheViewShowsThem) {
    ASSERT_TRUE(play(stripes(30), 640, 640));
    struct Case {
        double viewWidth, viewHeight;
        int width, height;
    };
    for (const auto& c : {Case{640, 640, 640, 360}, Case{320, 90, 160, 90}, Case{0, 0, 1280, 720},
                          Case{3000, 3000, 1280, 720}, Case{400, 1000, 400, 224}}) {
        SCOPED_TRACE(std::to_string(c.viewWidth) + " x " + std::to_string(c.viewHeight));
        sink->setSize(c.viewWidth, c.viewHeight);
        Picture p = frameOfSize(c.width, c.height);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        // The whole width: red on the left, black on the right.
        EXPECT_EQ(p.leftStripe, 0);
        EXPECT_EQ(p.rightStripe, 7);
    }
    EXPECT_EQ(player->videoOutput().outputSize(), (std::pair<unsigned, unsigned>{400, 224}));
    EXPECT_GE(player->videoOutput().framesDelivered(), std::uint64_t(sink->count()));
}

// The crop and the forced aspect ratio reach the picture, not only the engine's getters.
TEST_F(VideoOutputTest, CropAndAspectRatioChangeThePicture) {
    ASSERT_TRUE(play(stripes(30), 640, 640));
    struct Case {
        const char* crop;
        const char* aspect;
        Picture shown;
    };
    const Case cases[] = {
        {"", "", {640, 360, 0, 7}},
        // 4:3 out of 16:9 leaves the middle six stripes.
        {"4:3", "", {640, 480, 1, 6}},
        {"", "", {640, 360, 0, 7}},
        // 16:10 cuts less than half a stripe from each side.
        {"16:10", "", {640, 400, 0, 7}},
        {"", "", {640, 360, 0, 7}},
        {"", "1:1", {640, 640, 0, 7}},
        {"", "", {640, 360, 0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("crop ") + c.crop + ", aspect " + c.aspect);
        player->setVideoAspectRatio(c.aspect);
        player->setVideoCropGeometry(c.crop);
        Picture p = frameOfSize(c.shown.width, c.shown.height);
        EXPECT_EQ(p.width, c.shown.width);
        EXPECT_EQ(p.height, c.shown.height);
        EXPECT_EQ(p.leftStripe, c.shown.leftStripe);
        EXPECT_EQ(p.rightStripe, c.shown.rightStripe);
    }
}

// A 16:9 MPEG-2 picture stored 720 x 576 with 64:45 pixels is shown 16:9 as the decoder reports it.
TEST_F(VideoOutputTest, AnamorphicMPEG2IsShownAtItsDisplayAspect) {
    const std::string clip = dir / "widescreen.mpg";
    qvtest::StripesSpec spec;
    spec.width = 720;
    spec.height = 576;
    spec.codec = "mpeg2";
    spec.sampleAspect = "64:45";
    spec.seconds = 20;
    qvtest::makeStripes(clip, spec);
    ASSERT_TRUE(play(clip, 640, 640));
    Picture p = frameOfSize(640, 360);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 360);
    EXPECT_NEAR(double(p.width) / p.height, 16.0 / 9.0, 0.01);
    EXPECT_EQ(p.leftStripe, 0);
    EXPECT_EQ(p.rightStripe, 7);
    // Its own size on the screen: 1024 x 576.
    sink->setSize(0, 0);
    p = frameOfSize(1024, 576);
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 576);
}

// Pictures left out between two frames are counted with the frame that follows them.
TEST_F(VideoOutputTest, FramesAreOpaqueAndCounted) {
    ASSERT_TRUE(play(stripes(4), 320, 180));
    ASSERT_TRUE(runUntil([&] { return sink->count() > 20; }, 15));
    auto f = sink->newest();
    ASSERT_TRUE(f);
    int opaque = 0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) opaque += f->pixels[std::size_t(y) * f->stride + std::size_t(x) * 4 + 3] == 0xFF;
    EXPECT_EQ(opaque, f->width * f->height);
    EXPECT_NEAR(double(player->videoOutput().framesDelivered()), double(sink->count()), 2);
}

}  // namespace enginetest
