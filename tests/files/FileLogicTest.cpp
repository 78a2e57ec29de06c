// The file manager's rules that need no screen: listing and sort orders, names for pasted and
// extracted items, typed names, and folder-password keys that follow their folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/files/BackgroundCopy.h"
#include "app/files/FileListing.h"
#include "app/files/FileNaming.h"
#include "app/files/FolderPasswordKeys.h"
#include "kit/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using kit::Value;
using qvtest::TempDir;
using qvtest::writeFile;

namespace {
void setTime(const std::string& path, std::time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::vector<std::string> names(const std::vector<Value>& entries) {
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e[files::kFilename].str());
    return out;
}
}  // namespace

TEST(FileListing, SortOrders) {
    TempDir tmp;
    // Sizes and dates run against the names, so every order is different.
    writeFile(tmp / "apple.txt", std::string(300, 'a'));
    writeFile(tmp / "Banana.txt", std::string(200, 'b'));
    writeFile(tmp / "cherry.txt", std::string(100, 'c'));
    setTime(tmp / "apple.txt", 1000);
    setTime(tmp / "Banana.txt", 3000);
    setTime(tmp / "cherry.txt", 2000);
    fs::create_directories(tmp / "zeta");
    fs::create_directories(tmp / "Alpha");

    struct Case {
        int sortType;
        std::vector<std::string> folders, files;
    };
    for (auto& c : {
             Case{0, {"Alpha", "zeta"}, {"apple.txt", "Banana.txt", "cherry.txt"}},
             Case{1, {"zeta", "Alpha"}, {"cherry.txt", "Banana.txt", "apple.txt"}},
             Case{2, {"Alpha", "zeta"}, {"apple.txt", "cherry.txt", "Banana.txt"}},
             Case{3, {"Alpha", "zeta"}, {"Banana.txt", "cherry.txt", "apple.txt"}},
             Case{4, {"Alpha", "zeta"}, {"cherry.txt", "Banana.txt", "apple.txt"}},
             Case{5, {"Alpha", "zeta"}, {"apple.txt", "Banana.txt", "cherry.txt"}},
             Case{6, {"Alpha", "zeta"}, {"apple.txt", "Banana.txt", "cherry.txt"}},
             Case{42, {"Alpha", "zeta"}, {"apple.txt", "Banana.txt", "cherry.txt"}},
         }) {
        SCOPED_TRACE(c.sortType);
        auto listing = files::listFolder(tmp.path(), false);
        files::sortEntries(listing.folders, c.sortType);
        files::sortEntries(listing.files, c.sortType);
        EXPECT_EQ(names(listing.folders), c.folders);
        EXPECT_EQ(names(listing.files), c.files);
    }
}

TEST(FileListing, EntriesAndHiddenNames) {
    TempDir tmp;
    writeFile(tmp / "clip.mp4", "12345");
    setTime(tmp / "clip.mp4", 1234567);
    fs::create_directories(tmp / "_Configure_");
    writeFile(tmp / ".oogleanalytics.sql", "");
    fs::create_directories(tmp / "Inbox");
    fs::create_directories(tmp / "Movies");

    auto listing = files::listFolder(tmp.path(), false);
    EXPECT_EQ(names(listing.folders), (std::vector<std::string>{"Inbox", "Movies"}));
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files[0][files::kFilePath].str(), tmp / "clip.mp4");
    EXPECT_EQ(listing.files[0][files::kFileSize].toInteger(), 5);
    EXPECT_EQ(listing.files[0][files::kFileModificationDate].date().secondsSince1970, 1234567);
    EXPECT_FALSE(listing.folders[0].contains(files::kFileSize));

    EXPECT_EQ(names(files::listFolder(tmp.path(), true).folders), (std::vector<std::string>{"Movies"}));
    writeFile(tmp / "Inbox/doc.pdf", "");
    EXPECT_EQ(names(files::listFolder(tmp.path(), true).folders), (std::vector<std::string>{"Inbox", "Movies"}));
}

TEST(FileListing, FormattedFileSize) {
    struct Case {
        std::uint64_t size;
        const char* text;
    };
    for (auto& c : {Case{0, "Empty"}, Case{1, "1 bytes"}, Case{1023, "1023 bytes"}, Case{1024, "1.00 KB"},
                    Case{1048575, "1024.00 KB"}, Case{1048576, "1.00 MB"}, Case{1073741824, "1.00 GB"},
                    Case{5368709120ULL, "5.00 GB"}}) {
        EXPECT_EQ(files::formattedFileSize(c.size), c.text) << c.size;
    }
}

TEST(FileNaming, PasteTargets) {
    std::set<std::string> taken = {"/d/Clip.mp4", "/d/Clip-1.mp4", "/d/Trips", "/d/Clip copy.mp4"};
    auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(files::freeNumberedPath("/d/Clip.mp4", "mp4", exists), "/d/Clip-2.mp4");
    EXPECT_EQ(files::freeNumberedPath("/d/Trips", "", exists), "/d/Trips-1");
    EXPECT_EQ(files::freeNumberedPath("/d/New.mp4", "mp4", exists), "/d/New.mp4");
    EXPECT_EQ(files::freeCopyPath("/d/Clip.mp4", "mp4", exists), "/d/Clip copy copy.mp4");
    EXPECT_EQ(files::freeCopyPath("/d/Trips", "", exists), "/d/Trips copy");
    EXPECT_EQ(files::freeCopyPath("/d/Other.mp4", "mp4", exists), "/d/Other.mp4");
}

TEST(FileNaming, TypedNames) {
    for (const char* good : {"Movies", "a b", ".hidden", "...", "日本語", "x.mp4"}) EXPECT_TRUE(files::isValidItemName(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "/", "../x", "x/"}) EXPECT_FALSE(files::isValidItemName(bad)) << bad;
}

TEST(FileNaming, PasteIntoItself) {
    TempDir tmp;
    fs::create_directories(tmp / "Trips/2020/summer");
    fs::create_directories(tmp / "Tripsy");
    ::symlink((tmp / "Trips/2020").c_str(), (tmp / "shortcut").c_str());
    EXPECT_TRUE(files::isPasteIntoItself(tmp / "Trips", tmp / "Trips"));
    EXPECT_TRUE(files::isPasteIntoItself(tmp / "Trips", tmp / "Trips/2020/summer"));
    EXPECT_TRUE(files::isPasteIntoItself(tmp / "Trips", tmp / "shortcut"));  // a link that leads inside
    EXPECT_FALSE(files::isPasteIntoItself(tmp / "Trips", tmp.path()));
    EXPECT_FALSE(files::isPasteIntoItself(tmp / "Trips", tmp / "Tripsy"));
    EXPECT_FALSE(files::isPasteIntoItself(tmp / "shortcut", tmp / "Trips"));  // the link itself moves
}

TEST(FileNaming, ZipExtractionTargets) {
    auto rows = [](std::initializer_list<const char*> paths) {
        std::vector<Value> out;
        for (auto* p : paths) out.push_back(Value::dictionary({{"filePath", p}}));
        return out;
    };
    struct Case {
        const char* archive;
        std::vector<Value> rows;
        const char* target;
    };
    for (auto& c : {
             Case{"/d/Photos.zip", rows({"/d/Photos.zip"}), "/d/Photos"},
             Case{"/d/Photos.zip", rows({"/d/Photos", "/d/Photos.zip"}), "/d/Photos-1"},
             Case{"/d/Photos.zip", rows({"/d/Photos", "/d/Photos-1", "/d/Photos.zip"}), "/d/Photos-2"},
             Case{"/d/Photos.zip", rows({"/d/Photos.txt", "/d/Photos.zip"}), "/d/Photos-1"},
             Case{"/d/Photos.ZIP", rows({"/d/Photos.ZIP"}), "/d/Photos-1"},
             Case{"/d/Photos.zip", rows({"/d/Photos-1", "/d/Photos.zip"}), "/d/Photos-1-1"},
         }) {
        EXPECT_EQ(files::zipExtractionTarget(c.archive, c.rows), c.target) << c.target;
    }
    EXPECT_EQ(files::rarExtractionTarget("/d/Music.rar"), "/d/Music");
}

TEST(FolderPasswordKeys, HeldBackAndBelow) {
    Value store = Value::dictionary({{"Default", "Default"}, {"rootDirectory", "x"}, {"/Movies/Kids", "p"}});
    EXPECT_TRUE(files::isHeldBack(store, "/Movies"));
    EXPECT_TRUE(files::isHeldBack(store, "/Movies/Kids"));
    EXPECT_TRUE(files::isHeldBack(store, "/Mov"));  // plain text prefix, as the batch operations have it
    EXPECT_FALSE(files::isHeldBack(store, "/Music"));
    EXPECT_TRUE(files::hasProtectedFolderBelow(store, "/Movies"));
    EXPECT_FALSE(files::hasProtectedFolderBelow(store, "/Movies/Kids"));
    EXPECT_FALSE(files::hasProtectedFolderBelow(store, "/Mov"));
}

TEST(FolderPasswordKeys, KeysFollowRenamesAndLeaveWithDeletes) {
    Value store = Value::dictionary({{"Default", "Default"},
                                     {"/Movies", "a"},
                                     {"/Movies/Kids", "b"},
                                     {"/Movies2", "c"},
                                     {"/Other/Movies", "d"}});
    EXPECT_TRUE(files::moveFolderKeys(store, "/Movies", "/Films"));
    EXPECT_EQ(store, Value::dictionary({{"Default", "Default"},
                                        {"/Films", "a"},
                                        {"/Films/Kids", "b"},
                                        {"/Movies2", "c"},
                                        {"/Other/Movies", "d"}}));
    EXPECT_FALSE(files::moveFolderKeys(store, "/Nothing", "/There"));
    EXPECT_FALSE(files::moveFolderKeys(store, "", "/Everything"));  // the root's key never moves

    EXPECT_TRUE(files::removeFolderKeys(store, "/Films"));
    EXPECT_EQ(store, Value::dictionary({{"Default", "Default"}, {"/Movies2", "c"}, {"/Other/Movies", "d"}}));
    EXPECT_FALSE(files::removeFolderKeys(store, ""));
}

TEST(BackgroundCopy, SameNamesCopiedAtOnceGetDifferentTargets) {
    qvtest::TestHome home;
    TempDir tmp;
    fs::create_directories(tmp / "a");
    fs::create_directories(tmp / "b/Trip/day");
    fs::create_directories(tmp / "dest");
    writeFile(tmp / "a/Clip.mp4", "from a");
    writeFile(tmp / "b/Clip.mp4", "from b");
    writeFile(tmp / "dest/Clip.mp4", "already here");
    writeFile(tmp / "b/Trip/day/photo.jpg", "jpg");

    std::map<std::string, std::string> results;
    int finished = 0;
    auto done = [&](const std::string& source) {
        return [&, source](const std::string& target, bool copied) {
            EXPECT_TRUE(copied);
            results[source] = target;
            ++finished;
        };
    };
    files::copyInBackground(tmp / "a/Clip.mp4", tmp / "dest/Clip.mp4", done("a"));
    files::copyInBackground(tmp / "b/Clip.mp4", tmp / "dest/Clip.mp4", done("b"));
    files::copyInBackground(tmp / "b/Trip", tmp / "dest/Trip", done("trip"));
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return finished == 3; }, 20));

    std::set<std::string> clipTargets = {results["a"], results["b"]};
    EXPECT_EQ(clipTargets, (std::set<std::string>{tmp / "dest/Clip copy.mp4", tmp / "dest/Clip copy copy.mp4"}));
    EXPECT_EQ(qvtest::readFile(results["a"]), "from a");
    EXPECT_EQ(qvtest::readFile(results["b"]), "from b");
    EXPECT_EQ(qvtest::readFile(tmp / "dest/Clip.mp4"), "already here");
    EXPECT_EQ(results["trip"], tmp / "dest/Trip");
    EXPECT_EQ(qvtest::readFile(tmp / "dest/Trip/day/photo.jpg"), "jpg");
    EXPECT_EQ(qvtest::readFile(tmp / "b/Trip/day/photo.jpg"), "jpg");  // the source stays
}

TEST(BackgroundCopy, AFailedCopyLeavesNoPartialDuplicate) {
    qvtest::TestHome home;
    TempDir tmp;
    fs::create_directories(tmp / "Odd");
    writeFile(tmp / "Odd/a.txt", "a");
    ASSERT_EQ(::mkfifo((tmp / "Odd/pipe").c_str(), 0600), 0);  // something no copy can take
    bool finished = false, result = true;
    std::string used;
    files::copyInBackground(tmp / "Odd", tmp / "Odd", [&](const std::string& target, bool copied) {
        finished = true;
        result = copied;
        used = target;
    });
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return finished; }, 20));
    EXPECT_FALSE(result);
    EXPECT_EQ(used, tmp / "Odd copy");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "Odd copy")));
    EXPECT_TRUE(fs::exists(tmp / "Odd/a.txt"));
}
