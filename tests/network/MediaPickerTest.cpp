#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AssetBrowserController.h"
#include "app/shell/AssetBrowserItem.h"
#include "app/shell/AssetBrowserSource.h"
#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/media/Asset.h"
#include "kit/media/MoviePlayerController.h"
#include "kit/media/Player.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/VideoFrameSink.h"
#include "tests/support/MediaFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/UIEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The desktop's media folders made for the test: $XDG_CONFIG_HOME/user-dirs.dirs names a
// Pictures, a Videos and a Music folder in a temporary folder (before anything reads it).
class XDGFolders {
public:
    XDGFolders() {
        for (auto name : {"config", "Pictures", "Videos", "Music"}) fs::create_directories(tmp / name);
        qvtest::writeFile(tmp / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures() + "\"\nXDG_VIDEOS_DIR=\"" +
                                                             videos() + "\"\nXDG_MUSIC_DIR=\"" + music() + "\"\n");
        setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    }
    std::string pictures() const { return tmp / "Pictures"; }
    std::string videos() const { return tmp / "Videos"; }
    std::string music() const { return tmp / "Music"; }
    qvtest::TempDir tmp;
};

// Clips made once and copied under other names.
class Clips {
public:
    std::string video(double seconds = 3.0, int width = 160, int height = 90) {
        if (videoClip.empty()) {
            videoClip = dir / "clip.mp4";
            qvtest::MediaContent spec;
            spec.seconds = seconds;
            spec.width = width;
            spec.height = height;
            qvtest::makeMedia(videoClip, "mp4", spec);
        }
        return videoClip;
    }
    std::string song(const std::string& title) {
        const std::string path = dir / ("song" + std::to_string(++made) + ".m4a");
        qvtest::MediaContent spec;
        spec.video = false;
        spec.title = title;
        qvtest::makeMedia(path, "m4a", spec);
        return path;
    }
    static void put(const std::string& from, const std::string& to) {
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

private:
    qvtest::TempDir dir;
    std::string videoClip;
    int made = 0;
};

std::vector<std::string> titles(const std::vector<std::shared_ptr<AssetBrowserItem>>& items) {
    std::vector<std::string> out;
    for (auto& i : items) out.push_back(i->title());
    return out;
}

std::vector<std::string> paths(const std::vector<std::shared_ptr<AssetBrowserItem>>& items) {
    std::vector<std::string> out;
    for (auto& i : items) out.push_back(i->assetURL().pathDecoded());
    return out;
}

struct Delegate : AssetBrowserSourceDelegate {
    int calls = 0;
    void assetBrowserSourceItemsDidChange(AssetBrowserSource&) override { ++calls; }
};

// The picker pushed as the Network menu pushes it, on the real clock.
class MediaPicker : public ::testing::Test {
protected:
    MediaPicker() {
        kit::Player::setAudioSinkFactory("fakesink");
        root = std::make_shared<kit::ViewController>();
        nav = env.show(root);
    }
    ~MediaPicker() override {
        nav->popToRootViewControllerAnimated(false);
        env.driver().settle();
        picker.reset();
        kit::RunLoop::main().runFor(0.05);
    }
    AssetBrowserController& open(std::uint64_t type) {
        picker = AssetBrowserController::initWithSourceTypeModalPresentation(type, false);
        nav->pushViewController(picker, true);
        driver().settle();
        return *picker;
    }
    kit::testing::Driver& driver() { return env.driver(); }
    kit::TableView& table() { return *picker->tableView(); }
    int rows() { return table().numberOfSections() == 0 ? 0 : table().numberOfRowsInSection(0); }
    bool waitFor(const std::function<bool()>& condition, double seconds = 30) {
        return driver().runUntil(condition, seconds);
    }
    std::shared_ptr<AssetBrowserItem> item(int row) { return picker->itemAtIndexPath({0, row}); }
    // Every visible row has its thumbnail and its final title, and the work has stopped.
    bool visibleRowsDone() {
        for (auto& ip : table().indexPathsForVisibleRows()) {
            auto i = picker->itemAtIndexPath(ip);
            if (i && (!i->thumbnailImage() || !i->haveRichestTitle())) return false;
        }
        return !picker->thumbnailAndTitleGenerationIsRunning;
    }

    XDGFolders xdg;  // first: nothing may read the user directories before they are set
    Clips clips;
    qvtest::UIEnvironment env{"tablet", /*fakeClock=*/false};
    std::shared_ptr<kit::ViewController> root;
    std::shared_ptr<kit::NavigationController> nav;
    std::shared_ptr<AssetBrowserController> picker;
};

}  // namespace

// The camera roll is the videos of the Pictures and Videos folders with their sub-folders, titled
// Video 1, Video 2...; the music library is what the Music folder holds, titled by file name until
// the file's own title is read. Hidden entries, other kinds of file and links back into the walk
// are left out; a folder inside another listed one is walked once.
TEST_F(MediaPicker, SourcesListTheDesktopsMediaFolders) {
    const std::string clip = clips.video(1.0);
    Clips::put(clip, xdg.pictures() + "/b.mp4");
    Clips::put(clip, xdg.pictures() + "/A.MOV");
    Clips::put(clip, xdg.pictures() + "/Holiday/c.m4v");
    Clips::put(clip, xdg.pictures() + "/.hidden.mp4");
    Clips::put(clip, xdg.pictures() + "/.thumbs/d.mp4");
    Clips::put(clip, xdg.pictures() + "/clip.mkv");
    qvtest::writeFile(xdg.pictures() + "/photo.jpg", "jpeg");
    fs::create_directory_symlink(xdg.pictures(), xdg.pictures() + "/Holiday/loop");
    Clips::put(clip, xdg.videos() + "/e.mp4");
    Clips::put(clips.song("x"), xdg.music() + "/Artist/track 1.m4a");
    Clips::put(clip, xdg.music() + "/video.mp4");
    qvtest::writeFile(xdg.music() + "/notes.txt", "t");

    EXPECT_EQ(AssetBrowserSource::libraryFolders(AssetBrowserSource::kCameraRoll),
              (std::vector<std::string>{xdg.pictures(), xdg.videos()}));

    auto roll = AssetBrowserSource::assetBrowserSourceOfType(AssetBrowserSource::kCameraRoll);
    auto music = AssetBrowserSource::assetBrowserSourceOfType(AssetBrowserSource::kIPodLibrary);
    EXPECT_EQ(roll->name(), "Camera Roll");
    EXPECT_EQ(music->name(), "iPod Library");
    Delegate told;
    roll->setDelegate(&told);
    music->setDelegate(&told);
    roll->buildSourceLibrary();
    roll->buildSourceLibrary();  // once only
    music->buildSourceLibrary();
    ASSERT_TRUE(waitFor([&] { return told.calls >= 2; }));
    EXPECT_EQ(paths(roll->items()), (std::vector<std::string>{xdg.pictures() + "/A.MOV", xdg.pictures() + "/b.mp4",
                                                              xdg.pictures() + "/Holiday/c.m4v", xdg.videos() + "/e.mp4"}));
    EXPECT_EQ(titles(roll->items()), (std::vector<std::string>{"Video 1", "Video 2", "Video 3", "Video 4"}));
    EXPECT_TRUE(roll->items()[0]->haveRichestTitle());
    EXPECT_EQ(paths(music->items()), (std::vector<std::string>{xdg.music() + "/video.mp4", xdg.music() + "/Artist/track 1.m4a"}));
    EXPECT_EQ(titles(music->items()), (std::vector<std::string>{"video", "track 1"}));
    EXPECT_FALSE(music->items()[1]->haveRichestTitle());
    kit::RunLoop::main().runFor(0.3);
    EXPECT_EQ(told.calls, 2) << "one list each";

    // A Videos folder inside the Pictures folder is walked with it, once.
    fs::create_directories(xdg.pictures() + "/Videos");
    auto nested = AssetBrowserSource::enumerate(AssetBrowserSource::kCameraRoll,
                                                {xdg.pictures(), xdg.pictures() + "/Holiday"}, "Video");
    EXPECT_EQ(nested.items.size(), 3u) << "the link back to Pictures is not followed";

    // Nothing for a type without a library.
    auto none = AssetBrowserSource::assetBrowserSourceOfType(8);
    EXPECT_EQ(none->name(), "");
    none->buildSourceLibrary();
    EXPECT_FALSE(none->haveBuiltSourceLibrary);
    EXPECT_EQ(AssetBrowserController::initWithSourceTypeModalPresentation(0, false), nullptr);
}

// The screen lists the camera roll, makes thumbnails of the visible rows (cropped to 3:2 at the
// row's height in pixels, never larger than the video) and updates itself when a video is added
// to a folder.
TEST_F(MediaPicker, ListsThumbnailsAndFollowsTheFolders) {
    const std::string clip = clips.video(3.0, 640, 360);
    Clips::put(clip, xdg.videos() + "/one.mp4");
    Clips::put(clip, xdg.pictures() + "/Trip/two.mp4");
    open(AssetBrowserSource::kCameraRoll);
    EXPECT_EQ(driver().title(), "Camera Roll");
    EXPECT_EQ(table().rowHeight(), 65);
    ASSERT_TRUE(waitFor([&] { return rows() == 2; })) << driver().dumpScreen();
    ASSERT_TRUE(waitFor([&] { return visibleRowsDone(); }));

    const double scale = kit::Screen::mainScreen()->scale();
    auto thumbnail = item(0)->thumbnailImage();
    ASSERT_TRUE(thumbnail && !thumbnail->isPlaceholder());
    EXPECT_EQ(thumbnail->pixelHeight(), int(64 * scale));
    EXPECT_EQ(thumbnail->pixelWidth(), int(96 * scale));
    // The clip's three bands, red, green and blue from the top, fill the 3:2 picture.
    const kit::Color top = thumbnail->colorAtPixel(thumbnail->pixelWidth() / 2, 2);
    const kit::Color bottom = thumbnail->colorAtPixel(thumbnail->pixelWidth() / 2, thumbnail->pixelHeight() - 3);
    EXPECT_GT(top.r(), 0.7);
    EXPECT_LT(top.b(), 0.3);
    EXPECT_GT(bottom.b(), 0.7);
    auto cell = table().cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "Video 1");
    EXPECT_EQ(cell->imageView()->image(), thumbnail);
    EXPECT_EQ(cell->accessoryType(), kit::TableViewCellAccessoryType::DisclosureIndicator);

    // A video added while the picker is open appears.
    const std::string incoming = xdg.tmp / "incoming.mp4";
    Clips::put(clip, incoming);
    fs::rename(incoming, xdg.videos() + "/three.mp4");
    ASSERT_TRUE(waitFor([&] { return rows() == 3; })) << "the list follows the folder";
    // And so does one in a new sub-folder.
    fs::create_directories(xdg.pictures() + "/New");
    ASSERT_TRUE(waitFor([&] { return picker->assetSources[0]->items().size() == 3; }));
    Clips::put(clip, xdg.tmp / "x.mp4");
    fs::rename(xdg.tmp / "x.mp4", xdg.pictures() + "/New/four.mp4");
    ASSERT_TRUE(waitFor([&] { return rows() == 4; }));
    ASSERT_TRUE(waitFor([&] { return visibleRowsDone(); }));

    // A video smaller than the thumbnail gives a smaller one, of the same shape.
    qvtest::MediaContent small;
    small.seconds = 3.0;
    qvtest::makeMedia(xdg.tmp / "small.mp4", "mp4", small);
    fs::rename(xdg.tmp / "small.mp4", xdg.videos() + "/0 small.mp4");
    ASSERT_TRUE(waitFor([&] { return rows() == 5; }));
    ASSERT_TRUE(waitFor([&] { return visibleRowsDone(); }));
    auto smaller = picker->assetSources[0]->items()[2]->thumbnailImage();
    ASSERT_EQ(picker->assetSources[0]->items()[2]->assetURL().lastPathComponent(), "0 small.mp4");
    ASSERT_TRUE(smaller && !smaller->isPlaceholder());
    EXPECT_EQ(smaller->pixelHeight(), 90);
    EXPECT_EQ(smaller->pixelWidth(), 135);
}

// Music: the file's title replaces the file name; an item without a title tag keeps its name; an
// item without pictures gets the audio-only image. A video recorded turned shows upright.
TEST_F(MediaPicker, TitlesFromTheFilesAndUprightThumbnails) {
    Clips::put(clips.song("Blue Moon"), xdg.music() + "/01 track.m4a");
    Clips::put(clips.song(""), xdg.music() + "/02 untitled.m4a");
    qvtest::MediaContent turned;
    turned.seconds = 3.0;
    turned.rotation = 90;
    qvtest::makeMedia(xdg.music() + "/03 turned.mp4", "mp4", turned);
    open(AssetBrowserSource::kIPodLibrary);
    ASSERT_TRUE(waitFor([&] { return rows() == 3; }));
    EXPECT_EQ(item(0)->title(), "01 track") << "the file name stands until the title is read";
    ASSERT_TRUE(waitFor([&] { return visibleRowsDone(); }));
    EXPECT_EQ(item(0)->title(), "Blue Moon");
    EXPECT_EQ(table().cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Blue Moon");
    EXPECT_EQ(item(1)->title(), "02 untitled");
    EXPECT_TRUE(item(0)->audioOnly());
    EXPECT_FALSE(item(0)->canGenerateThumbnails());
    EXPECT_EQ(item(0)->thumbnailImage()->name(), "Browser-AudioOnly");

    // The turned clip: ffmpeg's own upright picture says which band lies on the left.
    auto upright = item(2)->thumbnailImage();
    ASSERT_TRUE(upright && !upright->isPlaceholder());
    EXPECT_FALSE(item(2)->audioOnly());
    qvtest::TempDir frames;
    ASSERT_EQ(qvtest::run("ffmpeg -nostdin -loglevel error -y -i '" + xdg.music() + "/03 turned.mp4' -frames:v 1 '" +
                          frames.path() + "/f.png'"),
              0);
    auto reference = kit::Image::imageWithContentsOfFile(frames / "f.png");
    ASSERT_TRUE(reference);
    ASSERT_LT(reference->pixelWidth(), reference->pixelHeight()) << "ffmpeg turns it upright";
    const int y = upright->pixelHeight() / 2;
    for (double at : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(at);
        const kit::Color got = upright->colorAtPixel(int(upright->pixelWidth() * at), y);
        const kit::Color want = reference->colorAtPixel(int(reference->pixelWidth() * at), reference->pixelHeight() / 2);
        EXPECT_NEAR(got.r(), want.r(), 0.25);
        EXPECT_NEAR(got.g(), want.g(), 0.25);
        EXPECT_NEAR(got.b(), want.b(), 0.25);
    }
}

// Nothing is made while the list is dragged: the rows that come into view wait until it rests.
// Scrolling by 8 points or less keeps the order; a memory warning drops what is out of view.
TEST_F(MediaPicker, WorkWaitsWhileTheListMoves) {
    const std::string clip = clips.video(1.0);
    for (int i = 0; i < 40; ++i) Clips::put(clip, xdg.videos() + "/v" + std::to_string(100 + i) + ".mp4");
    open(AssetBrowserSource::kCameraRoll);
    ASSERT_TRUE(waitFor([&] { return rows() == 40; }));
    ASSERT_TRUE(waitFor([&] { return visibleRowsDone(); }, 60));
    auto firstVisible = table().indexPathsForVisibleRows();

    picker->scrollViewWillBeginDragging(table());
    table().setContentOffset({0, table().maximumContentOffset().y});
    picker->scrollViewDidScroll(table());
    driver().settle();
    EXPECT_FALSE(picker->lastTableViewScrollDirection) << "down";
    kit::RunLoop::main().runFor(1.0);
    auto last = table().indexPathsForVisibleRows().back();
    EXPECT_FALSE(picker->itemAtIndexPath(last)->thumbnailImage()) << "no work while dragging";
    EXPECT_EQ(table().cellForRowAtIndexPath(last)->imageView()->image()->name(), "Browser-Placeholder");
    picker->scrollViewDidEndDraggingWillDecelerate(table(), true);
    picker->scrollViewDidEndDecelerating(table());
    ASSERT_TRUE(waitFor([&] { return visibleRowsDone(); }, 60));
    EXPECT_TRUE(table().cellForRowAtIndexPath(last)->imageView()->image() == picker->itemAtIndexPath(last)->thumbnailImage());

    const double y = table().contentOffset().y;
    table().setContentOffset({0, y - 8});
    picker->scrollViewDidScroll(table());
    EXPECT_FALSE(picker->lastTableViewScrollDirection) << "8 points change nothing";
    table().setContentOffset({0, y - 9});
    picker->scrollViewDidScroll(table());
    EXPECT_TRUE(picker->lastTableViewScrollDirection) << "up";

    picker->didReceiveMemoryWarning();
    EXPECT_FALSE(picker->itemAtIndexPath(firstVisible.front())->thumbnailImage());
    EXPECT_FALSE(picker->itemAtIndexPath(firstVisible.front())->copyAssetIfCreated());
    EXPECT_TRUE(picker->itemAtIndexPath(last)->thumbnailImage()) << "rows in view keep theirs";
}

// A picked item plays in the platform movie player over the list and is not imported; when it
// ends the list is back with its navigation bar.
TEST_F(MediaPicker, APickedItemPlaysInTheMoviePlayerAndIsNotImported) {
    kit::UserDefaults::standardUserDefaults().setObject("Loop Index", kit::Value("One"));
    Clips::put(clips.video(), xdg.videos() + "/film.mp4");
    const auto before = kit::FileManager::contentsOfDirectory(DocumentDirectory::currentDocumentDirectory());
    open(AssetBrowserSource::kCameraRoll);
    ASSERT_TRUE(waitFor([&] { return rows() == 1; }));
    driver().tapRow({0, 0}, &table());
    ASSERT_TRUE(picker->moviePlayer);
    EXPECT_EQ(picker->moviePlayer->contentURL().pathDecoded(), xdg.videos() + "/film.mp4");
    EXPECT_EQ(picker->moviePlayer->repeatMode(), kit::MovieRepeatMode::One);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(picker->moviePlayerView && picker->moviePlayerView->superview());
    ASSERT_TRUE(waitFor([&] { return picker->moviePlayer->playbackState() == kit::MoviePlaybackState::Playing; }));
    EXPECT_EQ(kit::FileManager::contentsOfDirectory(DocumentDirectory::currentDocumentDirectory()), before);

    picker->moviePlayer->done();  // the user leaves the player
    driver().settle();
    EXPECT_FALSE(picker->moviePlayer);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->topViewController(), picker);

    // A file that cannot be played returns to the list too.
    qvtest::writeFile(xdg.videos() + "/broken.mp4", "not a video");
    ASSERT_TRUE(waitFor([&] { return rows() == 2; }));
    driver().tapRow({0, 0}, &table());
    ASSERT_TRUE(waitFor([&] { return !picker->moviePlayer; }));
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

// Items: made only with a URL, titled by the file name without its extension unless given one,
// equal when their URLs are; the size a frame is taken at covers the thumbnail (upright, with
// square pixels) and the crop keeps the middle of the picture in the thumbnail's shape.
TEST(MediaPickerItem, TitlesEqualityAndThumbnailGeometry) {
    EXPECT_EQ(AssetBrowserItem::initWithURL(std::nullopt), nullptr);
    auto a = AssetBrowserItem::initWithURL(kit::URL::fileURL("/m/My Film.mov"));
    EXPECT_EQ(a->title(), "My Film");
    EXPECT_FALSE(a->haveRichestTitle());
    auto b = AssetBrowserItem::initWithURL(kit::URL::fileURL("/m/My Film.mov"), std::string("Video 3"));
    EXPECT_EQ(b->title(), "Video 3");
    EXPECT_TRUE(b->haveRichestTitle());
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(*a == *AssetBrowserItem::initWithURL(kit::URL::fileURL("/m/other.mov")));
    EXPECT_TRUE(b->description().starts_with("<AssetBrowserItem: 0x"));
    EXPECT_TRUE(b->description().ends_with(", 'Video 3'>"));
    auto copy = AssetBrowserItem::initWithAssetItem(*b);
    EXPECT_EQ(copy->title(), "Video 3");
    EXPECT_TRUE(copy->haveRichestTitle());
    EXPECT_EQ(a->copyAssetIfCreated(), nullptr);
    EXPECT_EQ(a->asset(), a->asset()) << "opened once";

    struct Case {
        kit::AssetTrack track;
        kit::Size wanted, result;
    };
    for (const auto& c : {
             Case{{"vide", 1920, 1080, 1.0, 0}, {192, 128}, {228, 128}},
             Case{{"vide", 1920, 1080, 1.0, 90}, {192, 128}, {192, 342}},
             Case{{"vide", 720, 576, 16.0 / 15.0, 0}, {96, 64}, {96, 72}},
             Case{{"vide", 160, 90, 1.0, 0}, {192, 128}, {228, 128}},
             Case{{"vide", 0, 0, 1.0, 0}, {192, 128}, {0, 0}},
         }) {
        SCOPED_TRACE(std::to_string(c.track.width) + "x" + std::to_string(c.track.height) + " turned " +
                     std::to_string(c.track.rotation));
        EXPECT_EQ(AssetBrowserItem::maxSizeForImageGeneratorToCropAssetToSize(&c.track, c.wanted), c.result);
    }
    EXPECT_EQ(AssetBrowserItem::maxSizeForImageGeneratorToCropAssetToSize(nullptr, {96, 64}), (kit::Size{0, 0}));

    kit::VideoFrame frame;  // 300 × 100: red, green and blue thirds from the left
    frame.width = 300;
    frame.height = 100;
    frame.stride = 1200;
    frame.pixels.resize(120000);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint8_t* p = frame.pixels.data() + y * 1200 + x * 4;
            p[0] = x >= 200 ? 255 : 0;
            p[1] = x >= 100 && x < 200 ? 255 : 0;
            p[2] = x < 100 ? 255 : 0;
            p[3] = 255;
        }
    auto wide = kit::Image::imageWithVideoFrame(frame);
    auto cropped = AssetBrowserItem::copyImageFromCGImageCroppedToSize(wide, {96, 64});
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->pixelWidth(), 150);
    EXPECT_EQ(cropped->pixelHeight(), 100);
    EXPECT_GT(cropped->colorAtPixel(10, 50).r(), 0.9) << "the middle: from x = 75";
    EXPECT_GT(cropped->colorAtPixel(75, 50).g(), 0.9);
    EXPECT_GT(cropped->colorAtPixel(140, 50).b(), 0.9);
}
