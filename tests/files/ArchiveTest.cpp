// Zip and RAR extraction and zip creation, with archives made here (hostile ones included) and
// the two RAR fixtures (no RAR writer is packaged).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "app/files/RarArchive.h"
#include "app/files/ZipArchive.h"
#include "app/files/ZipWriter.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using files::ExtractionResult;
using files::RarArchive;
using files::ZipArchive;
using files::ZipWriter;
using qvtest::readFile;
using qvtest::TempDir;
using qvtest::writeFile;

namespace {

// Everything below a folder, links not followed: "d" for a folder, "f:<bytes>" for a file,
// "l:<target>" for a link.
std::map<std::string, std::string> tree(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(root, ec))) return out;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string rel = fs::path(it->path()).lexically_relative(root).string();
        auto st = fs::symlink_status(it->path());
        if (fs::is_symlink(st))
            out[rel] = "l:" + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            out[rel] = "d";
        else
            out[rel] = "f:" + readFile(it->path());
    }
    return out;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

std::string rarFixture(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/tests/fixtures/rar/" + name; }

std::time_t mtimeOf(const std::string& path) {
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st.st_mtime;
}

}  // namespace

TEST(ZipArchive, RoundTripKeepsTreeContentsAndTimes) {
    TempDir tmp;
    std::string src = tmp / "Holiday";
    fs::create_directories(src + "/Day 1/Évening");
    fs::create_directories(src + "/Empty folder");
    writeFile(src + "/notes.txt", "first day\n");
    writeFile(src + "/Day 1/clip.bin", randomBytes(300 * 1024, 7));
    writeFile(src + "/Day 1/Évening/日本語.txt", "");
    ::symlink("notes.txt", (src + "/a link").c_str());  // left out: only files and folders go in
    std::time_t when = 1600000000;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, (src + "/notes.txt").c_str(), times, 0);

    ASSERT_TRUE(ZipArchive::create(tmp / "Holiday.zip", src));
    // Another reader agrees that the archive is sound.
    std::string listing;
    ASSERT_EQ(qvtest::run("unzip -t " + tmp / "Holiday.zip", &listing), 0) << listing;

    ExtractionResult r = ZipArchive::extract(tmp / "Holiday.zip", tmp / "Out");
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.refused, 0);
    auto expected = tree(src);
    expected.erase("a link");
    EXPECT_EQ(tree(tmp / "Out"), expected);
    EXPECT_NEAR(double(mtimeOf(tmp / "Out/notes.txt")), double(when), 2.0);  // zip times have 2 s steps
}

TEST(ZipArchive, ExtractsArchivesOfOtherWriters) {
    TempDir tmp;
    fs::create_directories(tmp / "src/inner");
    writeFile(tmp / "src/inner/a.txt", "alpha");
    writeFile(tmp / "src/b.txt", std::string(5000, 'b'));
    ASSERT_EQ(qvtest::run("cd " + tmp / "src" + " && zip -qr ../other.zip ."), 0);
    ExtractionResult r = ZipArchive::extract(tmp / "other.zip", tmp / "out");
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(tree(tmp / "out"), tree(tmp / "src"));
}

TEST(ZipArchive, CreateNeverReplacesAndLeavesNothingOnFailure) {
    TempDir tmp;
    writeFile(tmp / "a.txt", "a");
    writeFile(tmp / "taken.zip", "precious");
    EXPECT_FALSE(ZipArchive::create(tmp / "taken.zip", tmp / "a.txt"));
    EXPECT_EQ(readFile(tmp / "taken.zip"), "precious");
    EXPECT_FALSE(ZipArchive::create(tmp / "missing.zip", tmp / "no such file"));
    EXPECT_EQ(tree(tmp.path()), (std::map<std::string, std::string>{{"a.txt", "f:a"}, {"taken.zip", "f:precious"}}));
}

TEST(ZipArchive, ZippingAFolderIntoItselfLeavesTheArchiveOut) {
    TempDir tmp;
    writeFile(tmp / "a.txt", "a");
    ASSERT_TRUE(ZipArchive::create(tmp / "self.zip", tmp.path()));
    ZipArchive::extract(tmp / "self.zip", tmp / "out");
    EXPECT_EQ(tree(tmp / "out"), (std::map<std::string, std::string>{{"a.txt", "f:a"}}));
}

// Each hostile archive also holds a harmless "ok.txt", which must arrive; nothing may appear
// outside the target folder.
TEST(ZipArchive, HostileEntriesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(ZipWriter&, const std::string& outside)> add;
        int refused;
        std::map<std::string, std::string> extra;  // what else lands in the target
    };
    std::vector<Case> cases = {
        {"zip-slip", [](ZipWriter& z, auto&) { z.addFile("../evil.txt", "x"); }, 1, {}},
        {"zip-slip deeper", [](ZipWriter& z, auto&) { z.addFile("a/../../evil.txt", "x"); }, 1, {}},
        {"backslashes", [](ZipWriter& z, auto&) { z.addFile("..\\evil.txt", "x"); }, 1, {}},
        {"absolute path", [](ZipWriter& z, auto& outside) { z.addFile(outside + "/abs.txt", "x"); }, 1, {}},
        {"link out by ..", [](ZipWriter& z, auto&) { z.addSymbolicLink("out", "../outside"); }, 1, {}},
        {"absolute link", [](ZipWriter& z, auto& outside) { z.addSymbolicLink("abs", outside); }, 1, {}},
        {"link to its own folder", [](ZipWriter& z, auto&) { z.addSymbolicLink("d/up", ".."); }, 1, {}},
        {"file through a link",
         [](ZipWriter& z, auto&) {
             z.addDirectory("real");
             z.addSymbolicLink("via", "real");
             z.addFile("via/evil.txt", "x");
         },
         1,
         {{"real", "d"}, {"via", "l:real"}}},
        {"link inside is kept", [](ZipWriter& z, auto&) { z.addSymbolicLink("sub/alias", "../ok.txt"); }, 0,
         {{"sub", "d"}, {"sub/alias", "l:../ok.txt"}}},
        {"name not UTF-8", [](ZipWriter& z, auto&) { z.addFile("bad\xff.txt", "x"); }, 1, {}},
        {"only dots", [](ZipWriter& z, auto&) { z.addFile("./", "x"); }, 1, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        std::string outside = tmp / "outside";
        fs::create_directories(outside);
        {
            ZipWriter z(tmp / "hostile.zip");
            z.addFile("ok.txt", "fine");
            c.add(z, outside);
            ASSERT_TRUE(z.close());
        }
        fs::create_directories(tmp / "box");
        ExtractionResult r = ZipArchive::extract(tmp / "hostile.zip", tmp / "box/target");
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.refused, c.refused);
        auto expected = c.extra;
        expected["ok.txt"] = "f:fine";
        EXPECT_EQ(tree(tmp / "box/target"), expected);
        EXPECT_TRUE(tree(outside).empty());
        EXPECT_EQ(tree(tmp / "box").size(), expected.size() + 1);  // the target folder and its contents
    }
}

TEST(ZipArchive, NeverWritesThroughLinksAlreadyInTheTarget) {
    TempDir tmp;
    fs::create_directories(tmp / "outside");
    fs::create_directories(tmp / "target");
    ::symlink((tmp / "outside").c_str(), (tmp / "target/sub").c_str());
    {
        ZipWriter z(tmp / "a.zip");
        z.addFile("sub/evil.txt", "x");
        z.addFile("sub", "a file where the link is");
        ASSERT_TRUE(z.close());
    }
    ExtractionResult r = ZipArchive::extract(tmp / "a.zip", tmp / "target");
    EXPECT_EQ(r.refused, 1);
    EXPECT_TRUE(tree(tmp / "outside").empty());
    EXPECT_EQ(tree(tmp / "target"),
              (std::map<std::string, std::string>{{"sub", "l:" + tmp / "outside"}, {"sub-1", "f:a file where the link is"}}));

    // A target folder that is itself a link is not used at all.
    ::symlink((tmp / "outside").c_str(), (tmp / "linked").c_str());
    r = ZipArchive::extract(tmp / "a.zip", tmp / "linked");
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(tree(tmp / "outside").empty());
}

TEST(ZipArchive, ExistingFilesAreKeptAndTheEntryGetsAFreeName) {
    TempDir tmp;
    fs::create_directories(tmp / "target");
    writeFile(tmp / "target/song.mp3", "old");
    writeFile(tmp / "target/song-1.mp3", "older");
    {
        ZipWriter z(tmp / "a.zip");
        z.addFile("song.mp3", "new");
        z.addFile("song.mp3", "newer");  // the same name twice in one archive
        ASSERT_TRUE(z.close());
    }
    ExtractionResult r = ZipArchive::extract(tmp / "a.zip", tmp / "target");
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(tree(tmp / "target"), (std::map<std::string, std::string>{{"song.mp3", "f:old"},
                                                                        {"song-1.mp3", "f:older"},
                                                                        {"song-2.mp3", "f:new"},
                                                                        {"song-3.mp3", "f:newer"}}));
}

TEST(ZipArchive, TruncatedArchiveDoesNotOpenAndWritesNothing) {
    TempDir tmp;
    {
        ZipWriter z(tmp / "whole.zip");
        z.addFile("a.txt", "alpha");
        z.addFile("b.bin", randomBytes(100 * 1024, 3));
        ASSERT_TRUE(z.close());
    }
    std::string whole = readFile(tmp / "whole.zip");
    // Cut before, inside and after the data, and inside the closing directory.
    for (std::size_t keep : {std::size_t(0), std::size_t(10), whole.size() / 2, whole.size() - 40}) {
        SCOPED_TRACE(keep);
        writeFile(tmp / "cut.zip", whole.substr(0, keep));
        ExtractionResult r = ZipArchive::extract(tmp / "cut.zip", tmp / "target");
        EXPECT_FALSE(r.opened);
        EXPECT_FALSE(fs::exists(tmp / "target"));
    }
}

TEST(ZipArchive, DamagedEntryStopsWithoutAHalfWrittenFile) {
    TempDir tmp;
    std::string big = randomBytes(200 * 1024, 5);
    {
        ZipWriter z(tmp / "a.zip");
        z.addFile("first.txt", "complete");
        z.addFile("second.bin", big);
        z.addFile("third.txt", "never reached");
        ASSERT_TRUE(z.close());
    }
    std::string bytes = readFile(tmp / "a.zip");
    auto at = bytes.find(big.substr(100 * 1024, 64));  // random data is stored as it is
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    writeFile(tmp / "a.zip", bytes);

    ExtractionResult r = ZipArchive::extract(tmp / "a.zip", tmp / "target");
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.complete);
    // No hidden temporary file either: the listing includes names starting with ".".
    EXPECT_EQ(tree(tmp / "target"), (std::map<std::string, std::string>{{"first.txt", "f:complete"}}));
}

TEST(ZipArchive, EncryptedEntriesAreNotExtracted) {
    TempDir tmp;
    writeFile(tmp / "secret.txt", "hidden words");
    ASSERT_EQ(qvtest::run("cd " + tmp.path() + " && zip -q -P pass locked.zip secret.txt"), 0);
    ExtractionResult r = ZipArchive::extract(tmp / "locked.zip", tmp / "target");
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(tree(tmp / "target").empty());
}

TEST(RarArchive, Rar4WithJapaneseNames) {
    TempDir tmp;
    ExtractionResult r = RarArchive::extract(rarFixture("unicode-rar4.rar"), tmp / "out");
    EXPECT_TRUE(r.opened);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.refused, 0);
    auto t = tree(tmp / "out");
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(t["表だよ"], "d");
    EXPECT_EQ(t["表だよ/新しいフォルダ"], "d");
    EXPECT_EQ(t["表だよ/新しいフォルダ/新規テキスト ドキュメント.txt"], "f:");
    EXPECT_EQ(t["表だよ/漢字長いファイル名long-filename-in-漢字.txt"].size(), 2u + 5u);
    EXPECT_EQ(mtimeOf(tmp / "out/表だよ/漢字長いファイル名long-filename-in-漢字.txt"), 1300617464);
}

TEST(RarArchive, Rar5LinksStayInside) {
    TempDir tmp;
    fs::create_directories(tmp / "box");
    ExtractionResult r = RarArchive::extract(rarFixture("unicode-rar5.rar"), tmp / "box/out");
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.refused, 0);
    auto t = tree(tmp / "box/out");
    std::string file = "𝒻𝒾𝓁𝑒.txt";
    ASSERT_EQ(t.count(file), 1u);
    EXPECT_EQ(t[file].size(), 2u + 33u);
    EXPECT_EQ(t["𝒽𝒶𝓇𝒹𝓁𝒾𝓃𝓀.txt"], t[file]);
    EXPECT_EQ(fs::hard_link_count(tmp / ("box/out/" + file)), 2u);
    EXPECT_EQ(t["𝓈𝓎𝓂𝓁𝒾𝓃𝓀.txt"], "l:" + file);
    EXPECT_EQ(t["𝒹𝒾𝓇"], "d");
    EXPECT_EQ(t["𝒹𝒾𝓇_𝓈𝓎𝓂𝓁𝒾𝓃𝓀"], "l:𝒹𝒾𝓇");
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(tree(tmp / "box").size(), 6u);  // nothing beside the target folder
}

TEST(RarArchive, MergesIntoAnExistingFolderWithoutReplacing) {
    TempDir tmp;
    std::string file = "𝒻𝒾𝓁𝑒.txt";
    fs::create_directories(tmp / "out");
    writeFile(tmp / ("out/" + file), "mine");
    writeFile(tmp / "out/other.txt", "untouched");
    ExtractionResult r = RarArchive::extract(rarFixture("unicode-rar5.rar"), tmp / "out");
    EXPECT_TRUE(r.complete);
    auto t = tree(tmp / "out");
    EXPECT_EQ(t[file], "f:mine");
    EXPECT_EQ(t["other.txt"], "f:untouched");
    EXPECT_EQ(t["𝒻𝒾𝓁𝑒-1.txt"].size(), 2u + 33u);
    // The hard link joins the file that came from the archive, not the one already there.
    EXPECT_EQ(t["𝒽𝒶𝓇𝒹𝓁𝒾𝓃𝓀.txt"], t["𝒻𝒾𝓁𝑒-1.txt"]);
}

TEST(RarArchive, BrokenArchivesLeaveNoHalfWrittenFile) {
    TempDir tmp;
    std::string whole = readFile(rarFixture("unicode-rar5.rar"));
    // Cut in the middle of the first file's data.
    writeFile(tmp / "cut.rar", whole.substr(0, 95));
    ExtractionResult r = RarArchive::extract(tmp / "cut.rar", tmp / "cut");
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(tree(tmp / "cut").empty());

    // A damaged header.
    std::string damaged = whole;
    damaged[40] = static_cast<char>(damaged[40] ^ 0x55);
    writeFile(tmp / "damaged.rar", damaged);
    r = RarArchive::extract(tmp / "damaged.rar", tmp / "damaged");
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(tree(tmp / "damaged").empty());

    writeFile(tmp / "not.rar", randomBytes(4096, 11));
    r = RarArchive::extract(tmp / "not.rar", tmp / "not");
    EXPECT_FALSE(r.opened);
    EXPECT_FALSE(fs::exists(tmp / "not"));
}
