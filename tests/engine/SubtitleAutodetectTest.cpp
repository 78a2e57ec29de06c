// External subtitle files found by the engine's own search and added to the playing item.
#include <gtest/gtest.h>

#include "engine/MediaPlayer.h"
#include "tests/engine/EngineTestSupport.h"

namespace enginetest {
namespace {

using engine::Media;
using engine::MediaPlayer;

constexpr int kYellow[] = {255, 255, 0};
constexpr int kCyan[] = {0, 255, 255};
constexpr int kRed[] = {255, 0, 0};

int pixelsOf(const FrameCollector& sink, const int (&rgb)[3]) {
    auto f = sink.newest();
    return f ? countPixels(*f, rgb[0], rgb[1], rgb[2]) : 0;
}

struct Outcome {
    std::vector<int> subtitleIds;
    int currentRank = 0;
    int yellow = 0, cyan = 0, red = 0;
};

// Plays the item; `afterPlay` runs right after play, as the player screen sends its settings.
Outcome play(const std::shared_ptr<Media>& media, const std::function<void(MediaPlayer&)>& afterPlay,
         std::size_t expectedTracks) {
    // The player screen's caching when its setting is unset.
    TestPlayer t({"--quartztext-fontsize=6", "--network-caching=333"});
    auto& player = t.player;
    auto& sink = t.sink;
    t.start(media);
    afterPlay(player);
    runUntil([&] { return sink->count() >= 40 && player.videoSubTitlesIndexes().size() >= expectedTracks; }, 30);
    int frames = sink->count();
    runUntil([&] { return sink->count() >= frames + 10; }, 30);  // the new subtitle gets drawn
    Outcome r;
    r.subtitleIds = player.videoSubTitlesIndexes();
    r.currentRank = rankOf(r.subtitleIds, player.currentVideoSubTitleIndex());
    r.yellow = pixelsOf(*sink, kYellow);
    r.cyan = pixelsOf(*sink, kCyan);
    r.red = pixelsOf(*sink, kRed);
    return r;
}

class SubtitleAutodetect : public EngineTest {};

}  // namespace

TEST_F(SubtitleAutodetect, StreamedItemFindsItsSubtitleInTheRootFolder) {
    qvtest::TempDir served, root;
    makeMovie(served / "Movie Name.mkv");
    writeSrt(root / "movie name.srt", "FOUND", "#ffff00");
    writeSrt(root / "Movie.Name.srt", "NOT THIS", "#00ffff");  // punctuation is not normalised
    qvtest::HttpFolderServer http(served.path());
    ASSERT_GT(http.port(), 0) << "python3's http.server: " << http.banner();
    std::string url = http.url("Movie%20Name.mkv");

    struct Case {
        const char* name;
        bool passRoot;
        int subIndex;  // -1: none sent
        std::size_t tracks;
        int shownRank;
        bool yellow;
    };
    for (const auto& c : {
             Case{"found and shown", true, -1, 5, 4, true},
             Case{"no root folder: nothing found", false, -1, 4, 0, false},
             Case{"the preference picks the found file", true, 4, 5, 4, true},
             Case{"the preference keeps an embedded stream", true, 1, 5, 1, false},
             Case{"subtitles off", true, 0, 5, 0, false},
         }) {
        SCOPED_TRACE(c.name);
        Outcome r = play(Media::mediaWithURL(url), [&](MediaPlayer& p) {
            if (c.passRoot) {
                EXPECT_EQ(p.PassDeviceRootPath(root.path()), 0);
            }
            if (c.subIndex >= 0) p.setVideoSubIndex(static_cast<std::uint64_t>(c.subIndex));
        }, c.tracks);
        EXPECT_EQ(r.subtitleIds.size(), c.tracks);
        EXPECT_EQ(r.currentRank, c.shownRank);
        if (c.yellow) {
            EXPECT_GT(r.yellow, 200);
        } else {
            EXPECT_LT(r.yellow, 20);
        }
        EXPECT_LT(r.cyan, 20);
        // (Whether the embedded stream's cue is drawn depends on how far ahead the demultiplexer
        // read before the preference arrived; the local-file tests check the drawing.)
    }
}

TEST_F(SubtitleAutodetect, LocalItemFindsSubtitlesBesideItAndNotInTheRoot) {
    qvtest::TempDir media, root;
    MovieContent spec;
    spec.subtitles.clear();
    makeMovie(media / "Movie.Name.mkv", spec);
    writeSrt(media / "Movie.Name.en.srt", "ENGLISH", "#ffff00");  // priority 3
    writeSrt(media / "Movie Name.srt", "SPACED", "#00ffff");      // priority 1: below the threshold
    writeSrt(root / "Movie.Name.srt", "ROOT", "#ff0000");         // the root is not searched
    Outcome r = play(Media::mediaWithPath(media / "Movie.Name.mkv"),
                 [&](MediaPlayer& p) { p.PassDeviceRootPath(root.path()); }, 2);
    EXPECT_EQ(r.subtitleIds.size(), 2u);
    EXPECT_EQ(r.currentRank, 1);
    EXPECT_GT(r.yellow, 200);
    EXPECT_LT(r.cyan, 20);
    EXPECT_LT(r.red, 20);
}

}  // namespace enginetest
