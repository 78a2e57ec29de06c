// The libsmbclient adapter of the remote-file interface against Samba's smbd on loopback: a guest
// share and a share of one user, SMB2 and SMB3, odd names and a folder of 10,000 entries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "kit/net/SMBRemoteFiles.h"
#include "tests/support/Peers.h"
#include "tests/support/SambaServer.h"
#include "tests/support/TempDir.h"

namespace {

using kit::net::RemoteEntry;
using kit::net::RemoteError;
using kit::net::SMBLocation;
using kit::net::SMBRemoteFiles;
using K = RemoteError::Kind;

std::string readAll(kit::net::RemoteReader& r, RemoteError& error, std::size_t piece) {
    std::string out, buf(piece, '\0');
    for (;;) {
        auto n = r.read(std::as_writable_bytes(std::span(buf.data(), buf.size())), error);
        if (n == 0) return out;
        out.append(buf.data(), n);
    }
}

const RemoteEntry* named(const std::vector<RemoteEntry>& entries, const std::string& name) {
    for (auto& e : entries)
        if (e.rawName == name) return &e;
    return nullptr;
}

class SMBFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir((pub / "Movies").c_str(), 0755);
        ::mkdir((pub / "Movies/Sub folder").c_str(), 0755);
        content = qvtest::randomBytes(3'000'001, 7);
        qvtest::writeFile(pub / "Movies/film.mkv", content);
        for (auto name : {"with space.mp4", "100% #1.avi", "Café ünï 日本.mp3", ".hidden.mkv"})
            qvtest::writeFile(pub / ("Movies/" + std::string(name)), name);
        qvtest::writeFile(priv / "secret.mkv", "only for the user");
        qvtest::SambaServer::Options o;
        o.shares = {{"pub", pub.path(), true}, {"priv", priv.path(), false}};
        server = std::make_unique<qvtest::SambaServer>(o);
        ASSERT_NE(server->port(), 0) << server->error();
    }
    std::unique_ptr<SMBRemoteFiles> guest(SMBRemoteFiles::Options o = {}) {
        o.port = static_cast<std::uint16_t>(server->port());
        return std::make_unique<SMBRemoteFiles>("127.0.0.1", SMBRemoteFiles::Login{}, o);
    }
    std::unique_ptr<SMBRemoteFiles> user(const std::string& password, SMBRemoteFiles::Options o = {}) {
        o.port = static_cast<std::uint16_t>(server->port());
        return std::make_unique<SMBRemoteFiles>("127.0.0.1", SMBRemoteFiles::Login{server->user(), password, ""}, o);
    }
    qvtest::TempDir pub, priv;
    std::string content;
    std::unique_ptr<qvtest::SambaServer> server;
};

}  // namespace

TEST_F(SMBFilesTest, ListsSharesWithoutTheIPCShare) {
    RemoteError error;
    auto shares = user(server->password())->list("/", error);
    ASSERT_FALSE(error) << error.message;
    EXPECT_TRUE(named(shares, "pub"));
    EXPECT_TRUE(named(shares, "priv"));
    EXPECT_FALSE(named(shares, "IPC$"));
    for (auto& s : shares) EXPECT_TRUE(s.isFolder()) << s.rawName;
}

TEST_F(SMBFilesTest, ListsAFolderWithTypesSizesDatesAndOddNames) {
    RemoteError error;
    auto files = guest();
    auto entries = files->list("/pub/Movies", error);
    ASSERT_FALSE(error) << error.message;
    EXPECT_FALSE(named(entries, "."));
    EXPECT_FALSE(named(entries, ".."));
    auto* film = named(entries, "film.mkv");
    ASSERT_TRUE(film);
    EXPECT_EQ(film->type, RemoteEntry::Type::File);
    EXPECT_EQ(film->size, 3'000'001u);
    ASSERT_TRUE(film->date);
    EXPECT_LT(std::chrono::system_clock::now() - *film->date, std::chrono::hours(1));
    auto* sub = named(entries, "Sub folder");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isFolder());
    EXPECT_FALSE(sub->size);
    for (auto name : {"with space.mp4", "100% #1.avi", "Café ünï 日本.mp3", ".hidden.mkv"}) {
        auto* e = named(entries, name);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->name, name);
        // Each odd name is reached again through its own path.
        auto st = files->stat("/pub/Movies/" + std::string(name), error);
        ASSERT_TRUE(st) << name << ": " << error.message;
        EXPECT_EQ(st->size, std::string(name).size());
    }
}

TEST_F(SMBFilesTest, ReadsWholeFilesFromOffsetsAndAfterSeeks) {
    for (std::size_t piece : {std::size_t(4096), std::size_t(131072), std::size_t(2 << 20)}) {
        RemoteError error;
        auto files = guest();
        auto reader = files->open("/pub/Movies/film.mkv", 0, error);
        ASSERT_TRUE(reader) << error.message;
        EXPECT_EQ(reader->size(), 3'000'001u);
        EXPECT_EQ(readAll(*reader, error, piece), content) << piece;
        EXPECT_FALSE(error);
        auto late = files->open("/pub/Movies/film.mkv", 2'999'000, error);
        ASSERT_TRUE(late);
        EXPECT_EQ(readAll(*late, error, piece), content.substr(2'999'000));
        ASSERT_TRUE(late->seek(123'456, error));
        EXPECT_EQ(late->position(), 123'456u);
        std::string buf(1000, '\0');
        auto n = late->read(std::as_writable_bytes(std::span(buf.data(), buf.size())), error);
        EXPECT_EQ(buf.substr(0, n), content.substr(123'456, n));
        EXPECT_GT(n, 0u);
    }
}

TEST_F(SMBFilesTest, UserShareNeedsTheRightPassword) {
    RemoteError error;
    auto right = user(server->password());
    auto reader = right->open("/priv/secret.mkv", 0, error);
    ASSERT_TRUE(reader) << error.message;
    EXPECT_EQ(readAll(*reader, error, 65536), "only for the user");

    for (auto& files : {user("wrong"), guest()}) {
        RemoteError refused;
        EXPECT_TRUE(files->list("/priv", refused).empty());
        EXPECT_EQ(refused.kind, K::AccessDenied) << refused.message;
    }
    // A wrong password never falls back to a guest session, not even for a guest share.
    RemoteError wrong;
    user("wrong")->list("/pub", wrong);
    EXPECT_EQ(wrong.kind, K::AccessDenied) << wrong.message;
}

TEST_F(SMBFilesTest, ErrorsByMeaning) {
    RemoteError error;
    auto files = guest();
    EXPECT_TRUE(files->list("/pub/no such folder", error).empty());
    EXPECT_EQ(error.kind, K::NotFound);
    error = {};
    EXPECT_FALSE(files->open("/pub/Movies/missing.mkv", 0, error));
    EXPECT_EQ(error.kind, K::NotFound);
    error = {};
    EXPECT_FALSE(files->open("/pub/Movies", 0, error));
    EXPECT_EQ(error.kind, K::NotFound);

    // Nobody listens: a network error, not an empty folder.
    SMBRemoteFiles::Options o;
    o.port = static_cast<std::uint16_t>(qvtest::freeLoopbackPort());
    o.timeout = std::chrono::milliseconds(5000);
    SMBRemoteFiles nobody("127.0.0.1", {}, o);
    error = {};
    EXPECT_TRUE(nobody.list("/pub", error).empty());
    EXPECT_TRUE(error.kind == K::Network || error.kind == K::Timeout) << error.message;
}

TEST_F(SMBFilesTest, WritesRenameDeleteAndMakeFolders) {
    RemoteError error;
    auto files = guest();
    ASSERT_TRUE(files->makeFolder("/pub/New #1", error)) << error.message;
    EXPECT_TRUE(qvtest::readFile(pub / "Movies/with space.mp4").size());
    ASSERT_TRUE(files->rename("/pub/Movies/with space.mp4", "/pub/New #1/renamed 100%.mp4", error)) << error.message;
    EXPECT_EQ(qvtest::readFile(pub / "New #1/renamed 100%.mp4"), "with space.mp4");
    ASSERT_TRUE(files->remove("/pub/New #1/renamed 100%.mp4", false, error)) << error.message;
    ASSERT_TRUE(files->remove("/pub/New #1", true, error)) << error.message;
    struct stat st {};
    EXPECT_NE(::stat((pub / "New #1").c_str(), &st), 0);
    EXPECT_FALSE(files->remove("/pub/New #1", true, error));
    EXPECT_EQ(error.kind, K::NotFound);
}

TEST_F(SMBFilesTest, SourceIdentityAndURLsCarryNoCredential) {
    auto files = user(server->password());
    auto id = files->sourceIdentity("/priv/a b%.mkv");
    EXPECT_EQ(id, "smb://127.0.0.1:" + std::to_string(server->port()) + "/priv/a%20b%25.mkv");
    EXPECT_EQ(id.find(server->password()), std::string::npos);
}

TEST_F(SMBFilesTest, ReadersOfOneServerRunSideBySideOnThreads) {
    auto files = guest();
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            RemoteError error;
            auto r = files->open("/pub/Movies/film.mkv", static_cast<std::uint64_t>(i) * 1000, error);
            if (!r) return;
            if (readAll(*r, error, 300'000) == content.substr(static_cast<std::size_t>(i) * 1000)) ++good;
            RemoteError e2;
            if (!files->list("/pub/Movies", e2).empty()) ++good;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 12);
}

TEST(SMBLocationTest, ParsesURLsOfTheBrowsers) {
    struct Case {
        std::string url;
        std::string host, workgroup, user, password, path;
        std::uint16_t port;
        bool credentials;
    };
    std::vector<Case> cases = {
        {"smb://u%40x:p%3Aw%25@10.0.0.2/share/a%20b%23.mkv", "10.0.0.2", "", "u@x", "p:w%", "/share/a b#.mkv", 0, true},
        {"smb://:@host", "host", "", "", "", "/", 0, true},
        {"smb://WG;bob:pw@host:1445/s/", "host", "WG", "bob", "pw", "/s", 1445, true},
        {"SMB://host//s//d", "host", "", "", "", "/s/d", 0, false},
    };
    for (const auto& c : cases) {
        auto l = SMBLocation::parse(c.url);
        ASSERT_TRUE(l) << c.url;
        EXPECT_EQ(l->host, c.host) << c.url;
        EXPECT_EQ(l->workgroup, c.workgroup) << c.url;
        EXPECT_EQ(l->user, c.user) << c.url;
        EXPECT_EQ(l->password, c.password) << c.url;
        EXPECT_EQ(l->path, c.path) << c.url;
        EXPECT_EQ(l->port, c.port) << c.url;
        EXPECT_EQ(l->hasCredentials, c.credentials) << c.url;
        EXPECT_EQ(l->openURL().find('@'), std::string::npos) << c.url;
    }
    for (auto bad : {"http://host/a", "smb://", "smb://host:99999/a", "smb://u:p@/a", "smb://host/%zz"})
        EXPECT_FALSE(SMBLocation::parse(bad)) << bad;
}

TEST(SMBProtocolsTest, SMB2AndSMB3Servers) {
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "x.mp4", "protocol test");
    for (auto [min, max] : {std::pair<std::string, std::string>{"SMB2_02", "SMB2_10"}, {"SMB3", ""}}) {
        qvtest::SambaServer::Options o;
        o.shares = {{"s", dir.path(), true}};
        o.minProtocol = min;
        o.maxProtocol = max;
        qvtest::SambaServer server(o);
        ASSERT_NE(server.port(), 0) << server.error();
        SMBRemoteFiles::Options fo;
        fo.port = static_cast<std::uint16_t>(server.port());
        SMBRemoteFiles files("127.0.0.1", {}, fo);
        RemoteError error;
        auto r = files.open("/s/x.mp4", 0, error);
        ASSERT_TRUE(r) << min << ": " << error.message;
        EXPECT_EQ(readAll(*r, error, 1 << 20), "protocol test");
    }
}

TEST(SMBGuestTest, ABlankUserNameIsAGuestOnAServerThatRefusesUnknownUsers) {
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "x.mp4", "guest");
    qvtest::SambaServer::Options o;
    o.shares = {{"s", dir.path(), true}};
    o.mapToGuest = "Never";
    qvtest::SambaServer server(o);
    ASSERT_NE(server.port(), 0) << server.error();
    SMBRemoteFiles::Options fo;
    fo.port = static_cast<std::uint16_t>(server.port());
    // A saved server's untouched user and password fields are stored as single blanks.
    for (auto login : {SMBRemoteFiles::Login{}, SMBRemoteFiles::Login{" ", " ", ""}}) {
        SMBRemoteFiles files("127.0.0.1", login, fo);
        RemoteError error;
        EXPECT_TRUE(named(files.list("/s", error), "x.mp4")) << "user \"" << login.user << "\": " << error.message;
    }
    SMBRemoteFiles unknown("127.0.0.1", {"nobody here", "x", ""}, fo);
    RemoteError refused;
    unknown.list("/s", refused);
    EXPECT_EQ(refused.kind, K::AccessDenied) << refused.message;
}

TEST(SMBLargeFolderTest, ListsTenThousandEntries) {
    qvtest::TempDir dir;
    ::mkdir((dir / "big").c_str(), 0755);
    for (int i = 0; i < 10000; ++i) qvtest::writeFile(dir / ("big/file " + std::to_string(i) + ".mp4"), "x");
    qvtest::SambaServer::Options o;
    o.shares = {{"s", dir.path(), true}};
    qvtest::SambaServer server(o);
    ASSERT_NE(server.port(), 0) << server.error();
    SMBRemoteFiles::Options fo;
    fo.port = static_cast<std::uint16_t>(server.port());
    SMBRemoteFiles files("127.0.0.1", {}, fo);
    RemoteError error;
    auto entries = files.list("/s/big", error);
    ASSERT_FALSE(error) << error.message;
    EXPECT_EQ(entries.size(), 10000u);
    EXPECT_TRUE(named(entries, "file 9999.mp4"));
    EXPECT_TRUE(std::all_of(entries.begin(), entries.end(), [](auto& e) { return e.size == 1u; }));
}
