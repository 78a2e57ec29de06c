#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/player/BookmarkTable.h"
#include "app/player/ResumeTable.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }

// The store as written on disk, read back.
kit::Value storedOnDisk() {
    return kit::Value::readFile(defaults().filePath()).value_or(kit::Value());
}

}  // namespace

TEST(ResumeKeys, NoCredentialReachesTheKey) {
    struct Case {
        const char* name;
        const char* url;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"plain URL", "http://127.0.0.1:8080/a%20b.mp4", "http://127.0.0.1:8080/a%20b.mp4"},
        {"user and password", "smb://alice:s3cret@nas/share/film.mkv", "smb://nas/share/film.mkv"},
        {"escaped user name", "ftp://me%40home:p%3Aw@10.0.0.2:21/a.avi", "ftp://10.0.0.2:21/a.avi"},
        {"user only", "sftp://bob@host/x.mp4", "sftp://host/x.mp4"},
        {"SMB relay", "http://127.0.0.1:12346/readfile?protocol=smb&src=smb://alice:s3cret@nas/share/f.mkv",
         "http://127.0.0.1:12346/readfile?protocol=smb&src=smb://nas/share/f.mkv"},
        {"AFP relay", "http://127.0.0.1:12346/readfile?protocol=afp&src=afp://alice:s3cret@1234@srv/vol/f.mkv",
         "http://127.0.0.1:12346/readfile?protocol=afp&src=afp://1234@srv/vol/f.mkv"},
        {"FTP relay", "http://127.0.0.1:12346/readfile?protocol=ftp&src=ftp://u:p@99@host/dir/f.avi",
         "http://127.0.0.1:12346/readfile?protocol=ftp&src=ftp://99@host/dir/f.avi"},
        {"Box relay", "http://127.0.0.1:12346/readfile?protocol=box&src=f.mp4@TOKEN123@https://api.box.com/2.0/files/7/content",
         "http://127.0.0.1:12346/readfile?protocol=box&src=f.mp4@https://api.box.com/2.0/files/7/content"},
        {"NFS relay keeps its fields", "http://127.0.0.1:12346/readfile?protocol=nfs&src=nfs://srv@/export@77@/a.mkv",
         "http://127.0.0.1:12346/readfile?protocol=nfs&src=nfs://srv@/export@77@/a.mkv"},
        {"Google relay", "http://127.0.0.1:12346/readfile?protocol=google&src=Title@https://u:p@dl.host/x",
         "http://127.0.0.1:12346/readfile?protocol=google&src=Title@https://dl.host/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResumeTable::keyForURL(c.url), c.key) << c.name;
        auto u = kit::URL::parse(c.url);
        ASSERT_TRUE(u) << c.name;
        EXPECT_EQ(ResumeTable::resumeKey(true, u, std::nullopt), c.key) << c.name;
    }
    // Two accounts on one server share an entry.
    EXPECT_EQ(ResumeTable::keyForURL("smb://a:1@nas/s/f.mkv"), ResumeTable::keyForURL("smb://b:2@nas/s/f.mkv"));
}

TEST(ResumeKeys, LocalItemsAreKeyedByTheirName) {
    EXPECT_EQ(ResumeTable::resumeKey(false, kit::URL::fileURL("/a/b/movie.mkv"), std::string("/a/b/movie.mkv")),
              "movie.mkv");
    EXPECT_EQ(ResumeTable::resumeKey(false, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(ResumeTable::resumeKey(true, std::nullopt, std::string("/a/x.mp4")), std::nullopt);
}

TEST(ResumeTable, StoredFractionsAndFinishedItems) {
    qvtest::TestHome home;
    EXPECT_EQ(ResumeTable::fractionToResume("movie.mkv"), 0.f);  // no table yet
    ResumeTable::store("movie.mkv", 0.4f);
    ResumeTable::store("done.mkv", 0.995f);
    EXPECT_FLOAT_EQ(ResumeTable::fractionToResume("movie.mkv"), 0.4f);
    EXPECT_EQ(ResumeTable::fractionToResume("done.mkv"), 0.f);
    EXPECT_EQ(ResumeTable::fractionToResume("other.mkv"), 0.f);
    // Written at once.
    EXPECT_NEAR(storedOnDisk()["RememberTimeDict"]["movie.mkv"].toDouble(), 0.4, 1e-6);

    auto table = defaults().dictionaryForKey(settings::kRememberTimeDict);
    table["text.mkv"] = kit::Value("0.5");
    defaults().setObject(settings::kRememberTimeDict, table);
    EXPECT_EQ(ResumeTable::fractionToResume("text.mkv"), 0.f);
}

TEST(ResumeTable, APositionKeptAtTheTopLevelMovesIntoTheTable) {
    qvtest::TestHome home;
    defaults().setDouble("movie.mkv", 0.3);
    EXPECT_FLOAT_EQ(ResumeTable::fractionToResumeMovingLegacy("movie.mkv"), 0.3f);
    EXPECT_FALSE(defaults().hasKey("movie.mkv"));
    EXPECT_NEAR(storedOnDisk()["RememberTimeDict"]["movie.mkv"].toDouble(), 0.3, 1e-6);
    // A file named like a setting leaves the setting alone.
    defaults().setObject("Loop Index", kit::Value("All"));
    EXPECT_EQ(ResumeTable::fractionToResumeMovingLegacy("Loop Index"), 0.f);
    EXPECT_EQ(defaults().objectForKey("Loop Index"), kit::Value("All"));
}

TEST(Bookmarks, AddListAndDelete) {
    qvtest::TestHome home;
    const std::string file = home.documents() + "/movie.mkv";
    EXPECT_TRUE(BookmarkTable::bookmarks(file).empty());
    BookmarkTable::add(file, 60000, kit::Value::Date{1000});
    BookmarkTable::add(file, 150000, kit::Value::Date{2000});
    BookmarkTable::add(home.documents() + "/other.mkv", 5000);

    auto list = BookmarkTable::bookmarks(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["position"].toInteger(), 60000);
    EXPECT_EQ(list[1]["position"].toInteger(), 150000);
    EXPECT_EQ(list[0]["createtime"].date().secondsSince1970, 1000);
    auto disk = storedOnDisk()["BookmarkDict"][file];
    EXPECT_EQ(disk.size(), 2u);

    EXPECT_FALSE(BookmarkTable::remove(file, 2));
    EXPECT_TRUE(BookmarkTable::remove(file, 0));
    list = BookmarkTable::bookmarks(file);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["position"].toInteger(), 150000);
    EXPECT_TRUE(BookmarkTable::remove(file, 0));
    // The emptied list stays under the file; other files keep theirs.
    EXPECT_TRUE(storedOnDisk()["BookmarkDict"][file].isArray());
    EXPECT_EQ(storedOnDisk()["BookmarkDict"][file].size(), 0u);
    EXPECT_EQ(BookmarkTable::bookmarks(home.documents() + "/other.mkv").size(), 1u);
}
