#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void makeFile(const std::string& path, const std::string& contents = "x") {
    fs::create_directories(fs::path(path).parent_path());
    qvtest::writeFile(path, contents);
}

std::vector<std::string> names(const std::string& folder) {
    auto v = kit::FileManager::contentsOfDirectory(folder);
    std::sort(v.begin(), v.end());
    return v;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(DocumentDirectory, RootFollowsTheSharingSwitchExactly) {
    qvtest::TestHome home;
    struct Case {
        kit::Value value;
        bool shared;
    };
    for (auto& c : {Case{kit::Value(), false}, Case{"NO", false}, Case{"YES", true}, Case{"yes", false}}) {
        SCOPED_TRACE(c.value.debugDescription());
        kit::UserDefaults::standardUserDefaults().setObject("iTunes Sharing Switch", c.value);
        EXPECT_EQ(DocumentDirectory::currentDocumentDirectory(),
                  c.shared ? kit::Paths::documents() : kit::Paths::library() + "/Private Documents");
    }
}

TEST(DocumentDirectory, ClashingNamesGetTheNextFreeNumber) {
    qvtest::TestHome home;
    std::string from = DocumentDirectory::sharedRoot(), to = DocumentDirectory::privateRoot();
    makeFile(from + "/Movies/a.mp4", "new");
    makeFile(from + "/movie.mp4", "first");
    makeFile(to + "/Movies/old.mp4");
    makeFile(to + "/2 Movies/old.mp4");
    makeFile(to + "/movie.mp4", "kept");
    DocumentDirectory::moveOutDocument();
    EXPECT_EQ(names(to), (Names{"2 Movies", "2 movie.mp4", "3 Movies", "Movies", "movie.mp4"}));
    EXPECT_EQ(qvtest::readFile(to + "/3 Movies/a.mp4"), "new");
    EXPECT_EQ(qvtest::readFile(to + "/movie.mp4"), "kept");
    EXPECT_EQ(qvtest::readFile(to + "/2 movie.mp4"), "first");
    EXPECT_TRUE(names(from).empty());
}

TEST(DocumentDirectory, ConfigureFolderAndAnalyticsFileNeverMove) {
    qvtest::TestHome home;
    std::string shared = DocumentDirectory::sharedRoot(), priv = DocumentDirectory::privateRoot();
    fs::create_directories(priv);  // made at launch
    makeFile(shared + "/_Configure_/.Password.plist");
    makeFile(shared + "/.oogleanalytics.sql");
    makeFile(shared + "/a.mkv");
    DocumentDirectory::moveOutDocument();
    EXPECT_EQ(names(shared), (Names{".oogleanalytics.sql", "_Configure_"}));
    EXPECT_EQ(names(priv), (Names{"a.mkv"}));

    makeFile(priv + "/_Configure_/x");
    makeFile(priv + "/.oogleanalytics.sql");
    DocumentDirectory::moveInDocument();
    EXPECT_EQ(names(priv), (Names{".oogleanalytics.sql", "_Configure_"}));
    EXPECT_EQ(names(shared), (Names{".oogleanalytics.sql", "_Configure_", "a.mkv"}));
    EXPECT_EQ(names(shared + "/_Configure_"), (Names{".Password.plist"}));
}

TEST(DocumentDirectory, InboxesAreMergedEntryByEntry) {
    qvtest::TestHome home;
    std::string shared = DocumentDirectory::sharedRoot(), priv = DocumentDirectory::privateRoot();
    makeFile(shared + "/Inbox/a.mp4", "incoming a");
    makeFile(shared + "/Inbox/b.mp4", "incoming b");
    makeFile(priv + "/Inbox/a.mp4", "kept a");
    DocumentDirectory::moveOutDocument();
    EXPECT_EQ(names(priv + "/Inbox"), (Names{"2 a.mp4", "a.mp4", "b.mp4"}));
    EXPECT_EQ(qvtest::readFile(priv + "/Inbox/a.mp4"), "kept a");
    EXPECT_EQ(qvtest::readFile(priv + "/Inbox/2 a.mp4"), "incoming a");
    EXPECT_TRUE(names(shared + "/Inbox").empty());
}

TEST(DocumentDirectory, InboxMergedIntoTheSharedRootKeepsFreeNamesInItsInbox) {
    qvtest::TestHome home;
    std::string shared = DocumentDirectory::sharedRoot(), priv = DocumentDirectory::privateRoot();
    makeFile(priv + "/Inbox/c.mp4");
    makeFile(shared + "/Inbox/d.mp4");
    DocumentDirectory::moveInDocument();
    EXPECT_EQ(names(shared + "/Inbox"), (Names{"c.mp4", "d.mp4"}));
    EXPECT_FALSE(kit::FileManager::fileExists(shared + "/2 Inbox"));
}

TEST(DocumentDirectory, MoveInTakesTheOlderPrivateFolderFirst) {
    qvtest::TestHome home;
    makeFile(DocumentDirectory::olderPrivateFolder() + "/x.avi", "older");
    makeFile(DocumentDirectory::privateRoot() + "/x.avi", "private");
    DocumentDirectory::moveInDocument();
    std::string shared = DocumentDirectory::sharedRoot();
    EXPECT_EQ(qvtest::readFile(shared + "/x.avi"), "older");
    EXPECT_EQ(qvtest::readFile(shared + "/2 x.avi"), "private");
}

TEST(DocumentDirectory, MissingSourceMovesNothing) {
    qvtest::TestHome home;
    DocumentDirectory::moveFilesFromTo(kit::Paths::home() + "/nowhere", DocumentDirectory::sharedRoot());
    EXPECT_TRUE(names(DocumentDirectory::sharedRoot()).empty());
}

TEST(DocumentDirectory, PasswordKeyIsTheSameUnderEitherRoot) {
    qvtest::TestHome home;
    using Opt = std::optional<std::string>;
    EXPECT_EQ(DocumentDirectory::passwordPathOfRealPath(DocumentDirectory::privateRoot() + "/Movies/Kids"),
              Opt("/Movies/Kids"));
    EXPECT_EQ(DocumentDirectory::passwordPathOfRealPath(DocumentDirectory::sharedRoot() + "/Movies/Kids"),
              Opt("/Movies/Kids"));
    EXPECT_EQ(DocumentDirectory::passwordPathOfRealPath(DocumentDirectory::olderPrivateFolder() + "/Download/"),
              Opt("/Download/"));
    EXPECT_EQ(DocumentDirectory::passwordPathOfRealPath(DocumentDirectory::sharedRoot()), Opt(""));
    EXPECT_EQ(DocumentDirectory::passwordPathOfRealPath("/etc/passwd"), std::nullopt);
    EXPECT_EQ(DocumentDirectory::passwordPathOfRealPath(DocumentDirectory::sharedRoot() + "2/x"), std::nullopt);
}
