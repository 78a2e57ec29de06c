#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/web/DownloadTableViewController.h"
#include "app/web/WebViewController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/gtk/Presenter.h"
#include "kit/gtk/RendererChoice.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/media/NowPlaying.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/VideoView.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "tests/gtk/Desktop.h"
#include "tests/support/HttpFolderServer.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"
#include "tests/support/WebSite.h"
#include "tests/ui/SampleApp.h"

namespace {

// One X server and session bus for the process (GTK opens its display once).
qvtest::Desktop& desktop() {
    static qvtest::Desktop d;
    return d;
}

double luminance(const kit::Color& c) { return 0.299 * c.r() + 0.587 * c.g() + 0.114 * c.b(); }

::testing::AssertionResult colorNear(const kit::Color& c, double r, double g, double b, double tolerance = 0.04) {
    if (std::abs(c.r() - r) <= tolerance && std::abs(c.g() - g) <= tolerance && std::abs(c.b() - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << c << " is not rgb(" << r << "," << g << "," << b << ")";
}

// The model's window under the test's own desktop, shown by a presenter.
class Presenting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop().ok()) << desktop().error();
        ASSERT_TRUE(kit::gtk::Presenter::displayAvailable());
        env = std::make_unique<qvtest::UIEnvironment>("phone", false);
        presenter = std::make_unique<kit::gtk::Presenter>();
        ASSERT_TRUE(presenter->registerInstance());
    }
    void TearDown() override {
        presenter.reset();
        env.reset();
    }

    void showAndSettle() {
        presenter->show();
        settle();
    }
    void settle() {
        bool settled = false;
        presenter->whenSettled(0.15, 10, [&] { settled = true; });
        ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return settled; }, 30));
    }
    bool waitFor(const std::function<bool()>& condition, double seconds = 30) {
        return kit::RunLoop::main().runUntil(condition, seconds);
    }
    std::shared_ptr<kit::Image> screenshot() {
        std::string path = tmp / "screen.png";
        EXPECT_TRUE(presenter->screenshot(path));
        auto image = kit::Image::imageWithContentsOfFile(path);
        EXPECT_TRUE(image);
        return image;
    }
    // A real click through the X server at a point of the model's window.
    void click(kit::Point windowPoint, int clicks = 1) {
        desktop().click(presenter->nativeWindowId(), presenter->nativePointFor(windowPoint), clicks);
    }
    void click(const kit::View& view) { click(view.convertRectToView(view.bounds(), nullptr).center()); }

    kit::Color pixel(const kit::Image& image, kit::Point windowPoint) {
        double s = image.scale() > 0 ? double(image.pixelWidth()) / window().bounds().width() : 1;
        return image.colorAtPixel(int(windowPoint.x * s), int(windowPoint.y * s));
    }
    // Pixels darker than the middle grey inside a rectangle of the window: text drawn there.
    int darkPixels(const kit::Image& image, const kit::Rect& r) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (luminance(pixel(image, {x + 0.5, y + 0.5})) < 0.5) ++n;
        return n;
    }
    // Pixels in the system tint colour (bar items, buttons).
    int tintedPixels(const kit::Image& image, const kit::Rect& r) {
        int n = 0;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
                kit::Color c = pixel(image, {x + 0.5, y + 0.5});
                if (c.b() > 0.8 && c.r() < 0.5) ++n;
            }
        return n;
    }
    kit::Window& window() { return env->window(); }

    qvtest::TempDir tmp;
    sample::Log log;
    std::unique_ptr<qvtest::UIEnvironment> env;
    std::unique_ptr<kit::gtk::Presenter> presenter;
};

// The sample app of the UI layer's tests with three items. Its log lives as long as the fixture,
// since the screens are let go when the environment ends.
struct SampleApp {
    SampleApp(qvtest::UIEnvironment& env, sample::Log* log)
        : items(std::make_shared<sample::ItemsViewController>(log)), nav(env.show(items)) {
        items->items = {"pears", "apples", "figs"};
        items->tableView()->reloadData();
        env.driver().settle();
    }
    std::shared_ptr<sample::ItemsViewController> items;
    std::shared_ptr<kit::NavigationController> nav;

    kit::Rect rowInWindow(int row) {
        auto table = items->tableView();
        return table->convertRectToView(table->rectForRowAtIndexPath({0, row}), nullptr);
    }
};

TEST_F(Presenting, TheSampleAppRendersItsBarsRowsAndTexts) {
    SampleApp app(*env, &log);
    showAndSettle();
    auto image = screenshot();
    ASSERT_TRUE(image);
    // The window has the device's size in points.
    kit::Size screen = kit::Screen::mainScreen()->bounds().size;
    EXPECT_EQ(image->pixelWidth(), int(screen.width) * presenter->scaleFactor());
    EXPECT_EQ(image->pixelHeight(), int(screen.height) * presenter->scaleFactor());

    auto bar = app.nav->navigationBar();
    kit::Rect barRect = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_TRUE(colorNear(pixel(*image, {barRect.midX() - 100, barRect.minY() + 3}), 0.97, 0.97, 0.97));
    // The title, the Edit and Add items, the toolbar's Sort item.
    EXPECT_GT(darkPixels(*image, kit::Rect(barRect.midX() - 40, barRect.minY(), 80, barRect.height())), 20);
    auto add = bar->convertRectToView(bar->frameForItem(app.items->navigationItem()->rightBarButtonItem().get()), nullptr);
    EXPECT_GT(tintedPixels(*image, add), 10) << "the + in the tint colour";
    // Each row shows its texts on white.
    for (int row = 0; row < 3; ++row) {
        kit::Rect r = app.rowInWindow(row);
        EXPECT_TRUE(colorNear(pixel(*image, {r.maxX() - 60, r.midY()}), 1, 1, 1)) << "row " << row;
        EXPECT_GT(darkPixels(*image, kit::Rect(r.x() + 10, r.y() + 2, 100, r.height() - 4)), 20) << "row " << row;
    }
    // Below the rows: nothing.
    kit::Rect last = app.rowInWindow(2);
    EXPECT_EQ(darkPixels(*image, kit::Rect(last.x() + 10, last.maxY() + 5, 200, 60)), 0);
}

TEST_F(Presenting, AClickOnARowReachesTheTablesSelection) {
    SampleApp app(*env, &log);
    showAndSettle();
    click(app.rowInWindow(1).center());
    ASSERT_TRUE(waitFor([&] { return app.items->detail != nullptr; }));
    EXPECT_EQ(app.items->detail->item, "apples");
    EXPECT_TRUE(waitFor([&] { return app.nav->navigationBar()->displayedTitle() == "apples"; }));
}

TEST_F(Presenting, ADragToTheLeftOverARowOffersDeleteAndAClickOnItDeletes) {
    SampleApp app(*env, &log);
    showAndSettle();
    kit::Rect row = app.rowInWindow(0);
    desktop().drag(presenter->nativeWindowId(), presenter->nativePointFor({row.maxX() - 30, row.midY()}),
                   presenter->nativePointFor({row.minX() + 40, row.midY()}));
    auto cell = app.items->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    ASSERT_TRUE(waitFor([&] { return cell->showingDeleteConfirmation(); }));
    settle();
    auto image = screenshot();
    EXPECT_TRUE(colorNear(pixel(*image, {row.maxX() - 5, row.minY() + 4}), 1, 0.23, 0.19)) << "the red Delete button";
    click({row.maxX() - 40, row.midY()});
    ASSERT_TRUE(waitFor([&] { return app.items->items.size() == 2; }));
    EXPECT_EQ(app.items->items, (std::vector<std::string>{"apples", "figs"}));
}

// A screen with a pad that recognises double taps, long presses and pinches, over a table.
class Pad : public kit::ViewController {
public:
    void viewDidLoad() override {
        view()->setBackgroundColor(kit::Color::whiteColor());
        pad = std::make_shared<kit::View>(kit::Rect(20, 100, 300, 200));
        pad->setBackgroundColor(kit::Color::lightGrayColor());
        auto doubleTap = std::make_shared<kit::TapGestureRecognizer>(this, &Pad::doubleTapped);
        doubleTap->setNumberOfTapsRequired(2);
        pad->addGestureRecognizer(doubleTap);
        pad->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(this, &Pad::tapped));
        auto hold = std::make_shared<kit::LongPressGestureRecognizer>(this, &Pad::held);
        hold->setMinimumPressDuration(0.3);
        pad->addGestureRecognizer(hold);
        pad->addGestureRecognizer(std::make_shared<kit::PinchGestureRecognizer>(this, &Pad::pinched));
        view()->addSubview(pad);
    }
    void tapped(kit::GestureRecognizer*) { log.push_back("tap"); }
    void doubleTapped(kit::GestureRecognizer*) { log.push_back("double tap"); }
    void held(kit::GestureRecognizer* g) {
        if (g->state() == kit::GestureRecognizerState::Began) log.push_back("long press");
    }
    void pinched(kit::GestureRecognizer* g) {
        auto* p = static_cast<kit::PinchGestureRecognizer*>(g);
        if (p->state() == kit::GestureRecognizerState::Ended) scales.push_back(p->scale());
    }
    std::shared_ptr<kit::View> pad;
    std::vector<std::string> log;
    std::vector<double> scales;
};

TEST_F(Presenting, ClicksHoldsAndTheWheelWithCtrlAreTapsLongPressesAndPinches) {
    auto screen = std::make_shared<Pad>();
    env->showRoot(screen);
    showAndSettle();
    kit::Point middle = screen->pad->convertRectToView(screen->pad->bounds(), nullptr).center();
    click(middle, 2);
    ASSERT_TRUE(waitFor([&] { return screen->log.size() == 2; }));
    EXPECT_EQ(screen->log, (std::vector<std::string>{"tap", "double tap"})) << "each click as it comes";

    desktop().buttonDown(presenter->nativeWindowId(), presenter->nativePointFor(middle));
    ASSERT_TRUE(waitFor([&] { return screen->log.size() == 3; }));
    EXPECT_EQ(screen->log.back(), "long press");
    desktop().buttonUp();
    settle();
    EXPECT_EQ(screen->log.size(), 3u) << "letting go after a long press is no tap";

    desktop().wheel(presenter->nativeWindowId(), presenter->nativePointFor(middle), -2, "Control_L");
    ASSERT_TRUE(waitFor([&] { return screen->scales.size() == 2; }));
    EXPECT_GT(screen->scales[0], 1.0) << "Ctrl and the wheel up zoom in";
}

struct AlertRecorder : kit::AlertViewDelegate {
    std::vector<int> clicked;
    void alertViewClickedButtonAtIndex(kit::AlertView&, int index) override { clicked.push_back(index); }
};

TEST_F(Presenting, AnAlertShowsItsTitleMessageAndButtonsAndAClickReachesTheDelegate) {
    SampleApp app(*env, &log);
    AlertRecorder recorder;
    auto alert = std::make_shared<kit::AlertView>("Delete the file?", "It cannot be brought back.", &recorder, "Keep",
                                                  std::vector<std::string>{"Delete"});
    alert->show();
    showAndSettle();
    auto image = screenshot();
    kit::Rect box = alert->contentFrame();
    // The panel over the dimmed screen.
    EXPECT_TRUE(colorNear(pixel(*image, {box.minX() + 14, box.minY() + 5}), 0.98, 0.98, 0.98));
    kit::Rect outside(box.minX() - 10, box.minY() + 20, 1, 1);
    EXPECT_LT(luminance(pixel(*image, outside.origin)), 0.7) << "dimmed outside the panel";
    // Every text is drawn where the model puts it: title, message, both buttons.
    std::vector<kit::Rect> texts;
    for (auto& sub : alert->subviews())
        if (auto label = std::dynamic_pointer_cast<kit::Label>(sub); label && !label->text().empty())
            texts.push_back(label->frame());
    ASSERT_EQ(texts.size(), 2u);
    for (auto& r : texts) EXPECT_GT(darkPixels(*image, r), 30) << r;
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(tintedPixels(*image, alert->buttonAtIndex(i)->frame()), 20) << "button " << i;
    }
    click(*alert->buttonAtIndex(1));
    ASSERT_TRUE(waitFor([&] { return !recorder.clicked.empty(); }));
    EXPECT_EQ(recorder.clicked, (std::vector<int>{1}));
    EXPECT_TRUE(waitFor([&] { return !alert->isPresented(); }));
}

TEST_F(Presenting, TypedTextReachesTheTextField) {
    SampleApp app(*env, &log);
    showAndSettle();
    auto bar = app.nav->navigationBar();
    click(bar->convertRectToView(bar->frameForItem(app.items->navigationItem()->rightBarButtonItem().get()), nullptr)
              .center());
    std::shared_ptr<kit::AlertView> alert;
    ASSERT_TRUE(waitFor([&] { return (alert = window().topmostOverlay<kit::AlertView>()) != nullptr; }));
    auto field = alert->textFieldAtIndex(0);
    settle();
    click(*field);
    ASSERT_TRUE(waitFor([&] { return field->isFirstResponder(); }));
    desktop().type("kiwix\b");
    ASSERT_TRUE(waitFor([&] { return field->text() == "kiwi"; })) << field->text();
    settle();
    auto image = screenshot();
    EXPECT_GT(darkPixels(*image, field->frame()), 20) << "the typed text is shown";
    click(*alert->buttonAtIndex(1));
    ASSERT_TRUE(waitFor([&] { return app.items->items.size() == 4; }));
    EXPECT_EQ(app.items->items.back(), "kiwi");
}

// A screen of coloured views at known places.
class Swatches : public kit::ViewController {
public:
    void viewDidLoad() override {
        view()->setBackgroundColor(kit::Color::whiteColor());
        auto add = [&](kit::Rect r, kit::Color c) {
            auto v = std::make_shared<kit::View>(r);
            v->setBackgroundColor(c);
            view()->addSubview(v);
            return v;
        };
        add({20, 100, 60, 60}, kit::Color::redColor());
        add({100, 100, 60, 60}, kit::Color::blueColor())->setAlpha(0.5);
        add({180, 100, 60, 60}, kit::Color::greenColor())->setTransform(kit::AffineTransform::makeRotation(M_PI / 4));
        auto round = add({20, 200, 60, 60}, kit::Color::blackColor());
        round->setCornerRadius(30);
        round->setClipsToBounds(true);
        auto framed = add({260, 100, 60, 60}, kit::Color::whiteColor());
        framed->setBorderWidth(4);
        framed->setBorderColor(kit::Color::magentaColor());
        video = std::make_shared<kit::VideoView>(kit::Rect(100, 200, 120, 60));
        view()->addSubview(video);
    }
    std::shared_ptr<kit::VideoView> video;
};

TEST_F(Presenting, AScreenshotHasTheModelsColoursWhereTheModelPutsThem) {
    auto swatches = std::make_shared<Swatches>();
    env->showRoot(swatches);
    kit::Application::sharedApplication().setStatusBarHidden(true);
    // A 40 x 40 magenta picture in a 120 x 60 video view: fitted, with black bars at the sides.
    auto frame = std::make_shared<kit::VideoFrame>();
    frame->width = frame->height = 40;
    frame->stride = 160;
    for (int i = 0; i < 40 * 40; ++i) frame->pixels.insert(frame->pixels.end(), {0xff, 0x00, 0xff, 0xff});
    swatches->video->presentFrame(frame);
    showAndSettle();
    auto image = screenshot();
    ASSERT_TRUE(image);
    struct Case {
        kit::Point at;
        double r, g, b;
        const char* what;
    };
    const Case cases[] = {
        {{50, 130}, 1, 0, 0, "red square"},
        {{19, 130}, 1, 1, 1, "left of it"},
        {{130, 130}, 0.5, 0.5, 1, "blue at half alpha over white"},
        {{210, 130}, 0, 1, 0, "rotated green square, centre"},
        {{182, 102}, 1, 1, 1, "rotated square's corner turned away"},
        {{210, 92}, 0, 1, 0, "rotated square's point sticking out"},
        {{50, 230}, 0, 0, 0, "clipped circle, centre"},
        {{22, 202}, 1, 1, 1, "clipped circle, corner"},
        {{262, 130}, 1, 0, 1, "border"},
        {{290, 130}, 1, 1, 1, "inside the border"},
        {{160, 230}, 1, 0, 1, "video picture"},
        {{105, 230}, 0, 0, 0, "video bar"},
        {{215, 230}, 0, 0, 0, "video bar, right"},
    };
    for (const auto& c : cases) EXPECT_TRUE(colorNear(pixel(*image, c.at), c.r, c.g, c.b, 0.06)) << c.what;

    // A rotation turns the window.
    kit::Device::currentDevice().setOrientation(kit::DeviceOrientation::LandscapeLeft);
    settle();
    image = screenshot();
    EXPECT_EQ(image->pixelWidth(), 667 * presenter->scaleFactor());
    EXPECT_EQ(image->pixelHeight(), 375 * presenter->scaleFactor());
}

// The platform movie player in full screen covers the whole window, the navigation bar and the
// status bar included, with its picture and its controls; a click on Done gives the screen back.
TEST_F(Presenting, TheMoviePlayerCoversTheWindowWithItsPictureAndControls) {
    SampleApp app(*env, &log);
    kit::Player::setAudioSinkFactory("fakesink");
    const std::string path = tmp / "clip.mp4";
    qvtest::makeMedia(path, "mp4", {20.0});
    showAndSettle();
    auto movie = kit::MoviePlayerController::initWithContentURL(kit::URL::fileURL(path));
    movie->setFullscreenAnimated(true, true);
    auto view = movie->view();
    view->setFrame(app.items->view()->bounds());
    app.items->view()->addSubview(view);
    movie->play();
    ASSERT_TRUE(waitFor([&] { return movie->currentPlaybackTime() > 0.5; }, 30));
    movie->pause();  // a still picture, so that the window settles
    settle();
    ASSERT_TRUE(movie->isFullscreen());
    auto image = screenshot();
    ASSERT_TRUE(image);
    const kit::Rect bounds = window().bounds();
    // The picture (red, green and blue bands from the top), fitted to the window's width.
    const kit::Color middle = pixel(*image, {bounds.midX(), bounds.midY()});
    EXPECT_TRUE(middle.g() > 0.4 && middle.r() < 0.2 && middle.b() < 0.2) << "the green band in the middle: " << middle;
    // Over the light navigation bar and the status bar: the controls' dark bar.
    EXPECT_LT(luminance(pixel(*image, {bounds.midX(), 10})), 0.2);
    const kit::Point bar{90, 30};  // between the bar's left button and its title
    EXPECT_LT(luminance(pixel(*image, bar)), 0.2);
    // Done and the times are drawn in white on it.
    auto done = movie->controlsView()->doneButton();
    const kit::Rect doneRect = done->convertRectToView(done->bounds(), nullptr);
    int light = 0;
    for (double y = doneRect.minY(); y < doneRect.maxY(); ++y)
        for (double x = doneRect.minX(); x < doneRect.maxX(); ++x)
            if (luminance(pixel(*image, {x + 0.5, y + 0.5})) > 0.8) ++light;
    EXPECT_GT(light, 20) << "the word Done";

    bool finished = false;
    kit::NotificationCenter::defaultCenter().addObserver(
        this, std::string(kit::MoviePlayerPlaybackDidFinishNotification), movie.get(),
        [&](const kit::Notification&) { finished = true; });
    click(*done);
    ASSERT_TRUE(waitFor([&] { return finished; }));
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    view->removeFromSuperview();
    movie.reset();
    settle();
    image = screenshot();
    EXPECT_GT(luminance(pixel(*image, bar)), 0.8) << "the navigation bar again";
}

// A new frame draws its video again and nothing else of the window; a change of the model
// draws the window again, the video in it.
TEST_F(Presenting, ANewFrameDrawsOnlyItsVideo) {
    auto swatches = std::make_shared<Swatches>();
    env->showRoot(swatches);
    kit::Application::sharedApplication().setStatusBarHidden(true);
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto frame = std::make_shared<kit::VideoFrame>();
        frame->width = frame->height = 40;
        frame->stride = 160;
        for (int i = 0; i < 40 * 40; ++i) frame->pixels.insert(frame->pixels.end(), {b, g, r, 0xff});
        return frame;
    };
    auto& video = *swatches->video;
    video.presentFrame(solid(0xff, 0, 0xff));
    showAndSettle();
    const auto paints = presenter->windowPaints();
    const auto presented = video.framesPresented();
    for (int i = 0; i < 6; ++i) {
        video.presentFrame(i % 2 ? solid(0, 0xff, 0) : solid(0, 0, 0xff));
        ASSERT_TRUE(waitFor([&] { return video.framesPresented() > presented + i; })) << "frame " << i;
    }
    EXPECT_EQ(presenter->windowPaints(), paints);
    auto image = screenshot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(colorNear(pixel(*image, {160, 230}), 0, 1, 0, 0.06)) << "the newest frame";
    EXPECT_TRUE(colorNear(pixel(*image, {50, 130}), 1, 0, 0, 0.06)) << "the red square, as it was";
    EXPECT_TRUE(colorNear(pixel(*image, {105, 230}), 0, 0, 0, 0.06)) << "the video's bar";

    swatches->view()->subviews()[0]->setBackgroundColor(kit::Color::yellowColor());
    settle();
    EXPECT_GT(presenter->windowPaints(), paints);
    image = screenshot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(colorNear(pixel(*image, {50, 130}), 1, 1, 0, 0.06)) << "the square, now yellow";
    EXPECT_TRUE(colorNear(pixel(*image, {160, 230}), 0, 1, 0, 0.06)) << "the video, still there";
}

// A view that counts how often its content is drawn.
class CountingView : public kit::View {
public:
    using kit::View::View;
    bool drawsContent() const override { return true; }
    void drawRect(const kit::Rect& rect, kit::GraphicsContext& context) override {
        ++draws;
        context.setFillColor(kit::Color::blueColor());
        context.fillRect(rect);
    }
    int draws = 0;
};

// A change of one view draws that view's content again, not the others'.
TEST_F(Presenting, AChangeDrawsOnlyTheViewThatChanged) {
    auto screen = std::make_shared<kit::ViewController>();
    env->showRoot(screen);
    kit::Application::sharedApplication().setStatusBarHidden(true);
    auto counted = std::make_shared<CountingView>(kit::Rect(20, 100, 60, 60));
    auto label = std::make_shared<kit::Label>(kit::Rect(20, 200, 200, 30));
    label->setText("One");
    screen->view()->addSubview(counted);
    screen->view()->addSubview(label);
    showAndSettle();
    const int drawn = counted->draws;
    ASSERT_GE(drawn, 1);
    for (const char* text : {"Two", "Three", "Four"}) {
        label->setText(text);
        settle();
    }
    EXPECT_EQ(counted->draws, drawn) << "drawn again for another view's change";
    counted->setNeedsDisplay();
    settle();
    EXPECT_EQ(counted->draws, drawn + 1);
    auto image = screenshot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(colorNear(pixel(*image, {50, 130}), 0, 0, 1, 0.06)) << "the counted view";
}

TEST(PresenterRenderer, SoftwareOpenGLDrawsWithCairo) {
    struct Case {
        const char* gl;
        const char* renderer;
    };
    for (const auto& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", "cairo"}, Case{"softpipe", "cairo"},
                          Case{"Software Rasterizer", "cairo"}, Case{"", "cairo"},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "gl"},
                          Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", "gl"},
                          Case{"NVIDIA GeForce GTX 1080/PCIe/SSE2", "gl"}})
        EXPECT_EQ(kit::gtk::rendererForOpenGL(c.gl), c.renderer) << c.gl;
}

TEST_F(Presenting, HidingTheWindowMovesTheAppToTheBackgroundAndShowingItBringsItBack) {
    SampleApp app(*env, &log);
    auto& application = kit::Application::sharedApplication();
    application.launch();
    showAndSettle();
    ASSERT_EQ(application.applicationState(), kit::ApplicationState::Active);
    presenter->setWindowShown(false);
    EXPECT_TRUE(waitFor([&] { return application.applicationState() == kit::ApplicationState::Background; }));
    presenter->setWindowShown(true);
    EXPECT_TRUE(waitFor([&] { return application.applicationState() == kit::ApplicationState::Active; }));
}

// A screen that takes remote-control events, as the players do.
class RemoteControlled : public kit::ViewController {
public:
    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceivedWithEvent(const kit::Event& e) override { events.push_back(e.subtype); }
    std::vector<kit::EventSubtype> events;
};

void callPlayer(const char* method) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    g_dbus_connection_call(bus, "org.mpris.MediaPlayer2.quorivista", "/org/mpris/MediaPlayer2",
                           "org.mpris.MediaPlayer2.Player", method, nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                           nullptr, nullptr, nullptr);
    g_object_unref(bus);
}

TEST_F(Presenting, MediaKeysAndTheDesktopsPlayerControlsAreRemoteControlEvents) {
    auto screen = std::make_shared<RemoteControlled>();
    env->showRoot(screen);
    auto& application = kit::Application::sharedApplication();
    application.beginReceivingRemoteControlEvents();
    ASSERT_TRUE(screen->becomeFirstResponder());
    showAndSettle();
    ASSERT_TRUE(waitFor([] { return kit::NowPlaying::shared().isPublished(); }));
    callPlayer("PlayPause");
    callPlayer("Next");
    ASSERT_TRUE(waitFor([&] { return screen->events.size() == 2; }));
    click({100, 300});  // the key goes to the window under the pointer
    desktop().key("XF86AudioPrev");
    ASSERT_TRUE(waitFor([&] { return screen->events.size() == 3; }));
    EXPECT_EQ(screen->events, (std::vector<kit::EventSubtype>{kit::EventSubtype::RemoteControlTogglePlayPause,
                                                               kit::EventSubtype::RemoteControlNextTrack,
                                                               kit::EventSubtype::RemoteControlPreviousTrack}));
    application.endReceivingRemoteControlEvents();
}

// What plays goes out to the desktop's controls: the status and the title, album, artist and
// length as MPRIS properties, with a change signal.
TEST_F(Presenting, NowPlayingInformationIsPublished) {
    auto screen = std::make_shared<RemoteControlled>();
    env->showRoot(screen);
    showAndSettle();
    ASSERT_TRUE(waitFor([] { return kit::NowPlaying::shared().isPublished(); }));
    auto& now = kit::NowPlaying::shared();
    now.setPlaybackStatus("Playing");
    now.setMetadata({"Song One", "First Album", "The Band", 61.5});
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    auto get = [&](const char* property) -> GVariant* {
        GVariant* reply = nullptr;
        bool done = false;
        g_dbus_connection_call(
            bus, "org.mpris.MediaPlayer2.quorivista", "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
            "Get", g_variant_new("(ss)", "org.mpris.MediaPlayer2.Player", property), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::pair<GVariant**, bool*>> out(static_cast<std::pair<GVariant**, bool*>*>(data));
                *out->first = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                *out->second = true;
            },
            new std::pair<GVariant**, bool*>(&reply, &done));
        waitFor([&] { return done; });
        GVariant* value = nullptr;
        if (reply) g_variant_get(reply, "(v)", &value);
        if (reply) g_variant_unref(reply);
        return value;
    };
    GVariant* status = get("PlaybackStatus");
    ASSERT_TRUE(status);
    EXPECT_STREQ(g_variant_get_string(status, nullptr), "Playing");
    g_variant_unref(status);
    GVariant* meta = get("Metadata");
    ASSERT_TRUE(meta);
    const char* title = nullptr;
    EXPECT_TRUE(g_variant_lookup(meta, "xesam:title", "&s", &title));
    EXPECT_STREQ(title, "Song One");
    gint64 length = 0;
    EXPECT_TRUE(g_variant_lookup(meta, "mpris:length", "x", &length));
    EXPECT_EQ(length, 61500000);
    g_variant_unref(meta);
    now.setPlaybackStatus("Stopped");
    now.setMetadata({});
    g_object_unref(bus);
}

// A browser screen: a web view filling it, whose delegate lets everything load but one page.
class Browser : public kit::ViewController, public kit::WebViewDelegate {
public:
    void viewDidLoad() override {
        web = std::make_shared<kit::WebView>(view()->bounds());
        web->setAutoresizingMask(kit::ViewAutoresizingFlexibleWidth | kit::ViewAutoresizingFlexibleHeight);
        web->setDelegate(this);
        view()->addSubview(web);
    }
    bool webViewShouldStartLoadWithRequestNavigationType(kit::WebView&, const kit::URLRequest& r,
                                                         kit::WebViewNavigationType type) override {
        asked.push_back({r.url, type});
        return r.url.find("blocked") == std::string::npos;
    }
    void webViewDidFinishLoad(kit::WebView&) override { ++finished; }
    std::shared_ptr<kit::WebView> web;
    std::vector<std::pair<std::string, kit::WebViewNavigationType>> asked;
    int finished = 0;
};

TEST_F(Presenting, AWebViewShowsThePageWithWebKitAndItsLinksAskTheDelegate) {
    qvtest::writeFile(tmp / "index.html",
                      "<html><head><title>Start</title></head><body style='margin:0;background:#00ff00'>"
                      "<a id=b href='blocked.html' style='display:block;height:100px;background:#ff0000'>no</a>"
                      "<a id=o href='open.html' style='display:block;height:100px;background:#0000ff'>yes</a>"
                      "</body></html>");
    qvtest::writeFile(tmp / "open.html", "<html><head><title>Opened</title></head><body>here</body></html>");
    qvtest::writeFile(tmp / "blocked.html", "<html><head><title>Blocked</title></head><body>no</body></html>");
    qvtest::HttpFolderServer server(tmp.path());
    ASSERT_GT(server.port(), 0) << server.banner();
    auto browser = std::make_shared<Browser>();
    auto nav = env->show(browser);
    showAndSettle();
    browser->web->loadRequest(kit::URLRequest::requestWithURL(server.url("index.html")));
    ASSERT_TRUE(waitFor([&] { return browser->finished == 1; }, 30));
    EXPECT_EQ(browser->web->pageTitle(), "Start");
    EXPECT_EQ(browser->asked.size(), 1u) << "the load the web view asked about is not asked again";
    // WebKit's picture of the page is in the window, where the web view is.
    kit::Rect page = browser->web->convertRectToView(browser->web->bounds(), nullptr);
    ASSERT_TRUE(waitFor(
        [&] {
            settle();
            auto image = screenshot();
            return image && colorNear(pixel(*image, {page.midX(), page.minY() + 50}), 1, 0, 0) &&
                   colorNear(pixel(*image, {page.midX(), page.minY() + 250}), 0, 1, 0);
        },
        20));
    // A click on a link: the delegate decides.
    click({page.midX(), page.minY() + 50});
    ASSERT_TRUE(waitFor([&] { return browser->asked.size() == 2; }));
    EXPECT_THAT(browser->asked[1].first, ::testing::EndsWith("/blocked.html"));
    EXPECT_EQ(browser->asked[1].second, kit::WebViewNavigationType::LinkClicked);
    click({page.midX(), page.minY() + 150});
    ASSERT_TRUE(waitFor([&] { return browser->finished == 2; }, 30));
    EXPECT_EQ(browser->web->pageTitle(), "Opened");
    EXPECT_EQ(browser->web->stringByEvaluatingJavaScriptFromString("document.title"), "Opened");
}

// The browser screen on WebKit: links, frames and responses pass its rules, a login is asked for
// in its dialog and kept for that screen only, and the page shows in the window.
TEST_F(Presenting, TheBrowserOnWebKitExaminesEveryNavigationAndAsksForLogins) {
    qvtest::WebSite site;
    ASSERT_GT(site.port(), 0);
    kit::UserDefaults::standardUserDefaults().setObject("currentURL", kit::Value(site.url("/index.html")));
    auto nav = env->show(std::make_shared<kit::ViewController>());
    showAndSettle();
    auto& driver = env->driver();
    std::shared_ptr<WebViewController> browser;
    auto open = [&] {
        browser = std::make_shared<WebViewController>();
        nav->pushViewController(browser, false);
        ASSERT_TRUE(waitFor([&] { return browser->title() == "Media links"; })) << driver.dumpScreen();
    };
    auto sheetTitle = [&] {
        EXPECT_TRUE(waitFor([&] { return driver.actionSheet() != nullptr; })) << driver.dumpScreen();
        auto sheet = driver.actionSheet();
        return sheet ? sheet->title() : std::string();
    };
    auto follow = [&](const std::string& link) { ASSERT_TRUE(browser->_webView->followLink(link)) << link; };
    open();

    follow("Live camera");
    EXPECT_EQ(sheetTitle(), "rtsp://127.0.0.1:8554/live");
    driver.pressActionSheetButton("Cancel");
    follow("Clip");
    EXPECT_EQ(sheetTitle(), site.url("/media/CLIP.MP4?x=1"));
    driver.pressActionSheetButton("Cancel");
    // A file that is no page: WebKit's own answer gives its type; it is offered, and not shown.
    follow("Movie");
    EXPECT_EQ(sheetTitle(), site.url("/media/movie.mkv"));
    driver.pressActionSheetButton("Cancel");
    ASSERT_TRUE(waitFor([&] { return !browser->_webView->isLoading(); }));
    EXPECT_EQ(browser->_webView->currentURL(), site.url("/index.html"));
    // The frames of a page pass the same rules.
    browser->openURL(*kit::URL::parse(site.url("/frames.html")));
    EXPECT_EQ(sheetTitle(), "rtsp://127.0.0.1:8554/framecam");
    driver.pressActionSheetButton("Cancel");
    ASSERT_TRUE(waitFor([&] { return browser->title() == "Frames"; }));
    // The header's name as WebKit hands it on (Latin-1 bytes).
    browser->openURL(*kit::URL::parse(site.url("/dl/latin1")));
    EXPECT_EQ(sheetTitle(), site.url("/dl/latin1"));
    driver.pressActionSheetButton("Download");
    // (WebKit loses the Latin-1 bytes: the name comes from the server's own answer.)
    auto& queue = DownloadTableViewController::sharedInstance()->queue();
    ASSERT_TRUE(waitFor([&] { return queue.pendingCount() + queue.finished().size() == 1; }));
    EXPECT_EQ(queue.pendingCount() ? queue.pendingItem(0).name : queue.finished()[0]["Filename"].toText().value_or(""),
              "été.mp4");

    // A login: asked for in the dialog, then the page.
    browser->openURL(*kit::URL::parse(site.url("/private/")));
    ASSERT_TRUE(waitFor([&] { return driver.alert() != nullptr; })) << driver.dumpScreen();
    auto alert = driver.alert();
    EXPECT_EQ(alert->title(), "Username & Password:");
    driver.typeText(*alert->textFieldAtIndex(0), qvtest::WebSite::kUser);
    driver.typeText(*alert->textFieldAtIndex(1), qvtest::WebSite::kPassword);
    settle();
    auto picture = screenshot();
    ASSERT_TRUE(picture);
    driver.pressAlertButton("OK");
    ASSERT_TRUE(waitFor([&] { return browser->title() == "Private"; })) << driver.dumpScreen();
    follow("Next private");
    ASSERT_TRUE(waitFor([&] { return browser->title() == "Private next"; })) << driver.dumpScreen();
    EXPECT_FALSE(driver.alert());

    // The page is in the window, where the web view is.
    kit::Rect page = browser->_webView->convertRectToView(browser->_webView->bounds(), nullptr);
    ASSERT_TRUE(waitFor([&] {
        settle();
        auto image = screenshot();
        return image && darkPixels(*image, {page.minX(), page.minY(), page.width(), 60}) > 20;
    }));

    // A new browser screen asks again.
    nav->popViewControllerAnimated(false);
    open();
    browser->openURL(*kit::URL::parse(site.url("/private/")));
    ASSERT_TRUE(waitFor([&] { return driver.alert() != nullptr; })) << "a new screen asks again\n" << driver.dumpScreen();
    driver.pressAlertButton("Cancel");
    ASSERT_TRUE(waitFor([&] { return browser->title() == "Refused"; })) << driver.dumpScreen();
    DownloadTableViewController::discardSharedInstance();
}

struct URLRecorder : kit::ApplicationDelegate {
    std::vector<std::string> urls;
    bool applicationOpenURLSourceApplicationAnnotation(kit::Application&, const std::string& url, const std::string&,
                                                       const kit::Value&) override {
        urls.push_back(url);
        return true;
    }
};

TEST_F(Presenting, ASecondStartHandsItsURLsAndFilesToTheRunningInstance) {
    URLRecorder recorder;
    kit::Application::sharedApplication().setDelegate(&recorder);
    showAndSettle();
    std::string file = tmp / "a clip.mp4";
    qvtest::writeFile(file, "not really a clip");
    int status = qvtest::runProgram({QV_PROGRAM, "quorivista://smb/server/share", file}, 30);
    EXPECT_EQ(status, 0) << "the second start ends at once";
    ASSERT_TRUE(waitFor([&] { return recorder.urls.size() == 2; }));
    EXPECT_EQ(recorder.urls[0], "quorivista://smb/server/share");
    EXPECT_EQ(recorder.urls[1], "file://" + tmp.path() + "/a%20clip.mp4");
}

TEST(PresentedProgram, WritesAScreenshotOfItsWindowAndEnds) {
    ASSERT_TRUE(desktop().ok()) << desktop().error();
    qvtest::TempDir home;
    std::string png = home / "window.png";
    int status = qvtest::runProgram(
        {QV_PROGRAM, "--home", home.path(), "--interface", "lo", "--device", "phone", "--screenshot", png}, 50);
    ASSERT_EQ(status, 0);
    auto image = kit::Image::imageWithContentsOfFile(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 375);
    EXPECT_EQ(image->pixelHeight(), 667);
}

// Quitting while the engine player plays ends the program cleanly: libvlc's threads are
// stopped before the process unloads libvlc's plugins (Matroska's demuxer crashed there).
TEST(PresentedProgram, QuittingWhileAVideoPlaysEndsCleanly) {
    ASSERT_TRUE(desktop().ok()) << desktop().error();
    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        qvtest::TempDir home;
        std::filesystem::create_directories(home / "Documents");
        qvtest::StripesSpec spec;
        spec.seconds = 30;
        qvtest::makeStripes(home / "Documents/stripes.mkv", spec);
        const std::string steps = home / "steps.txt";
        qvtest::writeFile(steps, "tap stripes.mkv\nwait 2\nquit\n");
        EXPECT_EQ(qvtest::runProgram({QV_PROGRAM, "--home", home.path(), "--interface", "lo", "--device", device,
                                      "--drive", steps},
                                     60),
                  0);
    }
}

}  // namespace
