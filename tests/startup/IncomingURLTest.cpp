#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/DocumentDirectory.h"
#include "app/shell/IncomingURL.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

kit::UserDefaults& store() { return kit::UserDefaults::standardUserDefaults(); }

kit::Value recent() { return store().objectForKey("RecentSearchesKeyDictionary"); }

kit::Value entry(const std::string& name, const std::string& path) {
    return kit::Value::dictionary({{"recentURLName", name}, {"recentURLPath", path}});
}

Opt urlText(const IncomingURL::Handover& h) { return h.url ? Opt(h.url->absoluteString()) : std::nullopt; }

}  // namespace

TEST(IncomingURL, StreamAddressesAndCallBacks) {
    struct Case {
        std::string incoming;
        Opt url, callBack;
    };
    for (auto& c : {
             Case{"quorivista://rtsp://cam.local/live", "rtsp://cam.local/live", {}},
             Case{"quorivista://http://host/a.mp4?appCallback=other://done", "http://host/a.mp4", "other://done"},
             Case{"quorivista://http://host/a.mp4?x=1&appCallback=other://done&y=2", "http://host/a.mp4?x=1&&y=2",
                  "other://done"},
             Case{"quorivista://http//host/a.mp4", "http://host/a.mp4", {}},
             Case{"quorivista://HTTP://host/b.mp4", "HTTP://host/b.mp4", {}},
             Case{"http://host/direct.mp4", "http://host/direct.mp4", {}},
         }) {
        SCOPED_TRACE(c.incoming);
        qvtest::TestHome home;
        auto h = IncomingURL::resolve(c.incoming);
        EXPECT_TRUE(h.push);
        EXPECT_EQ(urlText(h), c.url);
        EXPECT_EQ(h.filePath, std::nullopt);
        EXPECT_EQ(h.appCallBack, c.callBack);
        EXPECT_EQ(recent(), kit::Value::array({entry(*c.url, *c.url)}));
    }
}

TEST(IncomingURL, NothingToPlayPushesNothing) {
    for (auto incoming : {"quorivista://", "quorivista://appCallback=other://done",
                          "quorivista://?appCallback=other://done", "quorivista://../Documents/_Configure_/.Password.plist",
                          "quorivista://Movies/%2e%2e/%2E%2E/%2e%2e/etc/passwd", "quorivista://a/../../b"}) {
        SCOPED_TRACE(incoming);
        qvtest::TestHome home;
        auto h = IncomingURL::resolve(incoming);
        EXPECT_FALSE(h.push);
        EXPECT_TRUE(recent().isNull());
    }
}

TEST(IncomingURL, KnownAddressKeepsItsNameAndMovesToTheFront) {
    qvtest::TestHome home;
    store().setObject("RecentSearchesKeyDictionary",
                      kit::Value::array({entry("one", "http://a/1"), entry("My camera", "rtsp://cam/live")}));
    IncomingURL::resolve("quorivista://rtsp://cam/live");
    EXPECT_EQ(recent(), kit::Value::array({entry("My camera", "rtsp://cam/live"), entry("one", "http://a/1")}));
    IncomingURL::resolve("quorivista://http://a/2");
    EXPECT_EQ(recent().size(), 3u);
    EXPECT_EQ(recent()[0], entry("http://a/2", "http://a/2"));
}

TEST(IncomingURL, CredentialsReachThePlayerButNotTheRecentList) {
    qvtest::TestHome home;
    auto h = IncomingURL::resolve("quorivista://smb://joe:secret@nas/share/a.mkv");
    ASSERT_TRUE(h.push);
    EXPECT_EQ(urlText(h), Opt("smb://joe:secret@nas/share/a.mkv"));
    EXPECT_EQ(recent(), kit::Value::array({entry("smb://nas/share/a.mkv", "smb://nas/share/a.mkv")}));
}

TEST(IncomingURL, PathBelowTheMediaRoot) {
    qvtest::TestHome home;
    auto h = IncomingURL::resolve("quorivista://Movies/a%20b.mkv");
    ASSERT_TRUE(h.push);
    std::string expected = DocumentDirectory::privateRoot() + "/Movies/a b.mkv";
    EXPECT_EQ(h.filePath, Opt(expected));
    EXPECT_EQ(urlText(h), Opt(kit::URL::fileURL(expected).absoluteString()));
    EXPECT_TRUE(recent().isNull());

    store().setObject("iTunes Sharing Switch", "YES");
    h = IncomingURL::resolve("quorivista://Movies/a.mkv?appCallback=back://here");
    EXPECT_EQ(h.filePath, Opt(DocumentDirectory::sharedRoot() + "/Movies/a.mkv"));
    EXPECT_EQ(h.appCallBack, Opt("back://here"));
}

TEST(IncomingURL, DocumentsFromOtherProgramsAreImportedUnderASafeName) {
    qvtest::TestHome home;
    qvtest::TempDir outside;
    fs::create_directories(outside / "sub");
    qvtest::writeFile(outside / "clip.mp4", "one");
    std::string inbox = DocumentDirectory::privateRoot() + "/Inbox";

    auto h = IncomingURL::resolve(kit::URL::fileURL(outside / "clip.mp4").absoluteString());
    ASSERT_TRUE(h.push);
    EXPECT_EQ(h.filePath, Opt(inbox + "/clip.mp4"));
    EXPECT_EQ(qvtest::readFile(inbox + "/clip.mp4"), "one");
    EXPECT_TRUE(kit::FileManager::fileExists(outside / "clip.mp4"));  // copied, not taken

    // The same name again gets a free one.
    h = IncomingURL::resolve(kit::URL::fileURL(outside / "clip.mp4").absoluteString());
    EXPECT_EQ(h.filePath, Opt(inbox + "/2 clip.mp4"));

    // Escaped separators and parent references in the URL never reach the name.
    h = IncomingURL::resolve("file://" + outside.path() + "/sub/..%2Fclip.mp4");
    EXPECT_EQ(h.filePath, Opt(inbox + "/3 clip.mp4"));
    for (auto hostile : {"file://" + outside.path() + "/sub/..", "file://" + outside.path() + "/%2e%2e",
                         "file://" + outside.path() + "/nothing.mp4", "file://" + outside.path() + "/sub"}) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(IncomingURL::resolve(hostile).push);
    }

    // A link is imported as the content it points to, never as a link.
    fs::create_symlink(outside / "clip.mp4", outside / "link.mp4");
    h = IncomingURL::resolve(kit::URL::fileURL(outside / "link.mp4").absoluteString());
    ASSERT_TRUE(h.filePath);
    EXPECT_FALSE(fs::is_symlink(*h.filePath));
    EXPECT_EQ(qvtest::readFile(*h.filePath), "one");

    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(inbox)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"2 clip.mp4", "3 clip.mp4", "clip.mp4", "link.mp4"}));
}

TEST(IncomingURL, FileInTheSharedRootGoesToThePrivateRootWhileThatIsTheMediaRoot) {
    qvtest::TestHome home;
    fs::create_directories(DocumentDirectory::privateRoot());
    fs::create_directories(DocumentDirectory::sharedRoot() + "/Inbox");
    qvtest::writeFile(DocumentDirectory::sharedRoot() + "/Inbox/doc.mp4", "d");
    auto h = IncomingURL::resolve(kit::URL::fileURL(DocumentDirectory::sharedRoot() + "/Inbox/doc.mp4").absoluteString());
    std::string expected = DocumentDirectory::privateRoot() + "/Inbox/doc.mp4";
    EXPECT_EQ(h.filePath, Opt(expected));
    EXPECT_EQ(qvtest::readFile(expected), "d");

    // A stream address that merely has "/Documents/" in it stays a stream address.
    h = IncomingURL::resolve("quorivista://http://host/Documents/a.mp4");
    EXPECT_EQ(urlText(h), Opt("http://host/Documents/a.mp4"));

    store().setObject("iTunes Sharing Switch", "YES");
    qvtest::writeFile(DocumentDirectory::sharedRoot() + "/e.mp4", "e");
    h = IncomingURL::resolve(kit::URL::fileURL(DocumentDirectory::sharedRoot() + "/e.mp4").absoluteString());
    EXPECT_EQ(h.filePath, Opt(DocumentDirectory::sharedRoot() + "/e.mp4"));
}

TEST(IncomingURL, StreamAddressTest) {
    for (auto t : {"http://a", "x://", "a rtsp://b", "HTTP://A"}) EXPECT_TRUE(IncomingURL::isStreamAddress(t)) << t;
    for (auto t : {"Movies/a.mkv", "://x", "1://x", "http:/x", ""}) EXPECT_FALSE(IncomingURL::isStreamAddress(t)) << t;
}
