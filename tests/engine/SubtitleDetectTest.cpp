#include <filesystem>

#include <gtest/gtest.h>

#include "engine/SubtitleDetect.h"
#include "tests/support/TempDir.h"

using engine::detectSubtitles;
using engine::SubtitleSearch;
using engine::subtitlePriority;

namespace {

void touch(const std::string& path) { qvtest::writeFile(path, "1\n00:00:00,000 --> 00:00:01,000\nx\n\n"); }

std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(std::filesystem::path(p).filename().string());
    return out;
}

}  // namespace

TEST(SubtitlePriority, FollowsTheNameMatch) {
    struct Case {
        const char* candidate;
        const char* base;
        const char* decoded;
        bool ownFolder;
        int priority;
    };
    for (const auto& c : {
             Case{"movie name", "movie%20name", "movie name", false, 4},  // exact through the decoded name
             Case{"movie", "movie", "movie", true, 4},
             Case{"movie.name.en", "movie.name", "movie.name", true, 3},  // a letter after the name
             Case{"movie.name.2", "movie.name", "movie.name", false, 3},  // a digit after it
             Case{"movie.name-", "movie.name", "movie.name", true, 2},    // only punctuation after it
             Case{"the movie.name", "movie.name", "movie.name", true, 2}, // before it does not count
             Case{"movie name.en", "movie%20name", "movie name", false, 3},
             Case{"movie name", "movie.name", "movie.name", true, 1},     // punctuation is not normalised
             Case{"movie name", "movie.name", "movie.name", false, 0},
         }) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(subtitlePriority(c.candidate, c.base, c.decoded, c.ownFolder), c.priority);
    }
}

TEST(SubtitleDecode, DecodesEscapesAndPlus) {
    EXPECT_EQ(engine::urlDecodeName("movie%20name"), "movie name");
    EXPECT_EQ(engine::urlDecodeName("a+b%2fc%2F"), "a b/c/");
    EXPECT_EQ(engine::urlDecodeName("100%"), "100%");
    EXPECT_EQ(engine::urlDecodeName("%zz%4"), "%zz%4");
}

TEST(SubtitleDetect, StreamedItemsAreLookedForInTheRootFolder) {
    struct Case {
        const char* location;
        std::vector<const char*> files;
        std::vector<std::string> found;
    };
    for (const auto& c : {
             Case{"http://127.0.0.1:8000/Movie%20Name.mkv", {"movie name.srt", "other.srt"}, {"movie name.srt"}},
             Case{"smb://host/share/Movie.Name.mkv",
                  {"Movie.Name.en.srt", "Movie Name.srt", "Movie.Name.srt"},
                  {"Movie.Name.srt", "Movie.Name.en.srt"}},  // 4 before 3; priority 1 is below the threshold
             Case{"http://h/a/b/Film.mkv", {"film.sub", "film.idx", "FILM.SRT"}, {"FILM.SRT", "film.idx"}},
             Case{"http://h/Film.mkv", {"film.cdg", "film.en.cdg"}, {"film.cdg"}},  // cdg only when exact
             Case{"http://h/Film.mkv", {".film.srt", "film.mkv.bak", "film.txt"}, {"film.txt"}},
         }) {
        SCOPED_TRACE(c.location);
        qvtest::TempDir root;
        for (const char* f : c.files) touch(root / f);
        auto found = detectSubtitles(SubtitleSearch{c.location, engine::kSubtitleExtraPaths, root.path(), 3});
        EXPECT_EQ(names(found), c.found);
        for (const auto& p : found) EXPECT_EQ(p.rfind(root.path() + "/", 0), 0u) << p;
    }
}

TEST(SubtitleDetect, StreamedItemWithoutRootFolderFindsNothing) {
    qvtest::TempDir root;
    touch(root / "movie.srt");
    EXPECT_TRUE(detectSubtitles({"http://h/movie.mkv", engine::kSubtitleExtraPaths, "", 3}).empty());
    EXPECT_TRUE(detectSubtitles({"http://h/movie.mkv", engine::kSubtitleExtraPaths, root.path(), 0}).empty());
}

TEST(SubtitleDetect, LocalItemsSearchTheirFolderAndTheExtraFoldersButNotTheRoot) {
    qvtest::TempDir media, root;
    std::filesystem::create_directory(media / "Subs");
    std::filesystem::create_directory(media / "subtitles.srt");  // a folder is no subtitle file
    touch(media / "Movie.en.srt");
    touch(media / "Subs/movie.srt");
    touch(media / "Subs/unrelated.srt");  // priority 0 in another folder
    touch(root / "movie.srt");
    std::string location = "file://" + media.path() + "/Movie.mkv";
    auto found = detectSubtitles({location, engine::kSubtitleExtraPaths, root.path(), 3});
    // Extra folders are taken relative to the item's folder as they are written.
    EXPECT_EQ(found, (std::vector<std::string>{media / "./Subs/movie.srt", media / "Movie.en.srt"}));
    // With the lowest threshold the item's own folder and the extra folders give every file.
    found = detectSubtitles({location, "./Subs", root.path(), 1});
    EXPECT_EQ(names(found), (std::vector<std::string>{"movie.srt", "Movie.en.srt"}));
}

TEST(SubtitleDetect, KeepsAtMost128Files) {
    qvtest::TempDir root;
    for (int i = 0; i < 140; ++i) touch(root / ("movie." + std::to_string(1000 + i) + ".srt"));
    auto found = detectSubtitles({"http://h/movie.mkv", "", root.path(), 3});
    EXPECT_EQ(found.size(), engine::kMaxSubtitleCandidates);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
}
