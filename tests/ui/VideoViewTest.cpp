#include <gtest/gtest.h>

#include <memory>

#include "kit/ui/VideoView.h"
#include "kit/ui/Window.h"
#include "tests/support/UIEnvironment.h"

namespace {

std::shared_ptr<kit::VideoFrame> frame(std::uint32_t droppedBefore = 0) {
    auto f = std::make_shared<kit::VideoFrame>();
    f->width = f->height = 2;
    f->stride = 8;
    f->pixels.assign(16, 0xff);
    f->droppedBefore = droppedBefore;
    return f;
}

}  // namespace

// A frame drawn is presented; one replaced before it was drawn is dropped, as are the pictures
// the player says it left out; the program's totals add up every view.
TEST(VideoView, CountsPresentedAndDroppedFrames) {
    qvtest::UIEnvironment env("phone", false);
    const auto before = kit::VideoStatistics::current();
    auto view = std::make_shared<kit::VideoView>(kit::Rect(0, 0, 320, 180));
    EXPECT_EQ(view->displaySize(), (kit::Size{320, 180}));

    auto a = frame();
    view->presentFrame(a);
    view->frameDrawn(a);
    view->frameDrawn(a);  // drawn again: still one
    EXPECT_EQ(view->framesPresented(), 1u);
    EXPECT_EQ(view->framesDropped(), 0u);

    view->presentFrame(frame());   // never drawn...
    view->presentFrame(frame(2));  // ...replaced, after two the player left out
    auto d = frame();
    view->presentFrame(d);         // and this one replaces the one before, too
    view->frameDrawn(d);
    EXPECT_EQ(view->frameCount(), 4u);
    EXPECT_EQ(view->framesPresented(), 2u);
    EXPECT_EQ(view->framesDropped(), 4u);
    view->frameDrawn(a);  // an older frame drawn late counts for nothing
    EXPECT_EQ(view->framesPresented(), 2u);

    const auto after = kit::VideoStatistics::current();
    EXPECT_EQ(after.presented - before.presented, 2u);
    EXPECT_EQ(after.dropped - before.dropped, 4u);
    EXPECT_GT(after.firstPresentedAt, 0);

    // The size players scale to follows the view.
    view->setFrame({0, 0, 100, 50});
    EXPECT_EQ(view->displaySize(), (kit::Size{100, 50}));
}
