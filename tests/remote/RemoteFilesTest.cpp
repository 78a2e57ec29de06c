// The libcurl adapters of the remote-file interface against real servers on loopback: pyftpdlib
// for FTP, nginx for HTTP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "kit/net/FTPRemoteFiles.h"
#include "kit/net/HTTPRemoteFiles.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

namespace {

using kit::net::FTPRemoteFiles;
using kit::net::HTTPRemoteFiles;
using kit::net::RemoteEntry;
using kit::net::RemoteError;
using K = RemoteError::Kind;

std::string readAll(kit::net::RemoteReader& r, RemoteError& error, std::size_t piece = 65536) {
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

class FTPFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir((root / "Movies").c_str(), 0755);
        ::mkdir((root / "Movies/Sub").c_str(), 0755);
        content = qvtest::randomBytes(3'000'001, 1);
        qvtest::writeFile(root / "Movies/film.mkv", content);
        qvtest::writeFile(root / "Movies/we ird&#+.mkv", "odd");
        qvtest::writeFile(root / "Movies/Sub/song.mp3", "mp3");
        ASSERT_EQ(::symlink("..", (root / "Movies/Sub/up").c_str()), 0);
        server = std::make_unique<qvtest::PyFtpServer>(root.path(), "alice", "s3cret pass");
        ASSERT_NE(server->port(), 0) << server->error();
        files = std::make_unique<FTPRemoteFiles>("127.0.0.1", server->port(), "alice", "s3cret pass");
    }
    qvtest::TempDir root;
    std::string content;
    std::unique_ptr<qvtest::PyFtpServer> server;
    std::unique_ptr<FTPRemoteFiles> files;
};

}  // namespace

TEST_F(FTPFilesTest, ListsAFolderWithTypesSizesDatesAndLinks) {
    RemoteError error;
    auto entries = files->list("/Movies", error);
    ASSERT_FALSE(error) << error.message;
    ASSERT_EQ(entries.size(), 3u);
    auto* film = named(entries, "film.mkv");
    ASSERT_TRUE(film);
    EXPECT_EQ(film->type, RemoteEntry::Type::File);
    EXPECT_EQ(film->size, 3'000'001u);
    ASSERT_TRUE(film->date);
    auto age = std::chrono::system_clock::now() - *film->date;
    EXPECT_LT(std::chrono::abs(age), std::chrono::hours(24));
    ASSERT_TRUE(named(entries, "we ird&#+.mkv"));
    EXPECT_EQ(named(entries, "Sub")->type, RemoteEntry::Type::Folder);

    auto sub = files->list("/Movies/Sub/", error);
    ASSERT_FALSE(error);
    auto* up = named(sub, "up");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->type, RemoteEntry::Type::Link);
    EXPECT_EQ(up->linkTarget, "..");
    EXPECT_EQ(up->name, "up");
}

TEST_F(FTPFilesTest, StatOpenAtAnOffsetAndErrors) {
    RemoteError error;
    auto st = files->stat("/Movies/film.mkv", error);
    ASSERT_TRUE(st) << error.message;
    EXPECT_EQ(st->size, content.size());
    EXPECT_TRUE(files->stat("/Movies/Sub", error)->isFolder());
    EXPECT_FALSE(files->stat("/Movies/none.mkv", error));
    EXPECT_EQ(error.kind, K::NotFound);

    for (std::uint64_t offset : {0ull, 1ull, 1'000'000ull, 3'000'000ull, 3'000'001ull}) {
        SCOPED_TRACE(offset);
        RemoteError e;
        auto r = files->open("/Movies/film.mkv", offset, e);
        ASSERT_TRUE(r) << e.message;
        EXPECT_EQ(r->position(), offset);
        EXPECT_EQ(readAll(*r, e), content.substr(offset));
        EXPECT_FALSE(e) << e.message;
    }
    // A seek is a new transfer from there.
    RemoteError e;
    auto r = files->open("/Movies/we ird&#+.mkv", 0, e);
    ASSERT_TRUE(r) << e.message;
    EXPECT_EQ(readAll(*r, e), "odd");
    ASSERT_TRUE(r->seek(1, e));
    EXPECT_EQ(readAll(*r, e), "dd");

    EXPECT_FALSE(files->open("/Movies/none.mkv", 0, e));
    EXPECT_EQ(e.kind, K::NotFound);
    FTPRemoteFiles wrong("127.0.0.1", server->port(), "alice", "wrong");
    RemoteError denied;
    EXPECT_FALSE(wrong.open("/Movies/film.mkv", 0, denied));
    EXPECT_EQ(denied.kind, K::AccessDenied) << denied.message;
    EXPECT_TRUE(wrong.list("/", denied).empty());
    EXPECT_EQ(denied.kind, K::AccessDenied);
}

TEST_F(FTPFilesTest, NewFolderRenameAndDelete) {
    RemoteError error;
    ASSERT_TRUE(files->makeFolder("/Movies/New Folder", error)) << error.message;
    EXPECT_TRUE(qvtest::run("test -d '" + (root / "Movies/New Folder") + "'") == 0);
    ASSERT_TRUE(files->rename("/Movies/we ird&#+.mkv", "/Movies/New Folder/plain.mkv", error)) << error.message;
    EXPECT_EQ(qvtest::readFile(root / "Movies/New Folder/plain.mkv"), "odd");
    ASSERT_TRUE(files->remove("/Movies/New Folder/plain.mkv", false, error)) << error.message;
    ASSERT_TRUE(files->remove("/Movies/New Folder", true, error)) << error.message;
    EXPECT_NE(qvtest::run("test -e '" + (root / "Movies/New Folder") + "'"), 0);
    EXPECT_FALSE(files->remove("/Movies/none", false, error));
    EXPECT_EQ(error.kind, K::NotFound);
    // A name can never add a command of its own.
    RemoteError refused;
    EXPECT_FALSE(files->makeFolder("/Movies/x\r\nDELE /Movies/film.mkv", refused));
    EXPECT_EQ(refused.kind, K::Failed);
    EXPECT_EQ(qvtest::readFile(root / "Movies/film.mkv").size(), content.size());
}

TEST_F(FTPFilesTest, CancelEndsAStalledReadFromAnotherThread) {
    qvtest::PyFtpServer slow(root.path(), "alice", "s3cret pass", 20000);
    ASSERT_NE(slow.port(), 0) << slow.error();
    FTPRemoteFiles files("127.0.0.1", slow.port(), "alice", "s3cret pass");
    RemoteError error;
    auto r = files.open("/Movies/film.mkv", 0, error);
    ASSERT_TRUE(r) << error.message;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        r->cancel();
    });
    auto started = std::chrono::steady_clock::now();
    auto got = readAll(*r, error);
    canceller.join();
    EXPECT_EQ(error.kind, K::Cancelled);
    EXPECT_LT(got.size(), content.size());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(FTPListing, UnixAndDOSLayouts) {
    struct Case {
        const char* line;
        const char* name;
        RemoteEntry::Type type;
        std::optional<std::uint64_t> size;
        const char* target;
    };
    using T = RemoteEntry::Type;
    for (const auto& c : {
             Case{"-rw-r--r--   1 owner    group      1234 Jan 15 10:30 movie one.mkv", "movie one.mkv", T::File, 1234, ""},
             Case{"-rw-r--r--   1 owner          99 Mar  3  2019 old.avi", "old.avi", T::File, 99, ""},
             Case{"drwxr-xr-x   2 owner    group      4096 Dec 31 23:59 Folder", "Folder", T::Folder, 4096, ""},
             Case{"lrwxrwxrwx   1 owner    group         2 Feb  1 01:02 up -> ..", "up", T::Link, 2, ".."},
             Case{"01-15-24  10:30AM       <DIR>          Dos Folder", "Dos Folder", T::Folder, std::nullopt, ""},
             Case{"01-15-2024  10:30PM           5000 dos file.mp4", "dos file.mp4", T::File, 5000, ""},
         }) {
        SCOPED_TRACE(c.line);
        auto entries = FTPRemoteFiles::parseListing(c.line, {});
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].rawName, c.name);
        EXPECT_EQ(entries[0].type, c.type);
        EXPECT_EQ(entries[0].size, c.size);
        EXPECT_EQ(entries[0].linkTarget, c.target);
        EXPECT_TRUE(entries[0].date);
    }
    // Totals, dot entries, the second half of a name with a line break and other noise are skipped;
    // a name that is no UTF-8 is shown as Latin-1.
    auto entries = FTPRemoteFiles::parseListing(
        "total 8\r\ndrwxr-xr-x 2 o g 4096 Jan 1 2020 .\r\ndrwxr-xr-x 2 o g 4096 Jan 1 2020 ..\r\n"
        "-rw-r--r-- 1 o g 1 Jan 1 2020 first\r\nline\r\n-rw-r--r-- 1 o g 1 Jan 1 2020 caf\xe9.mkv\r\n",
        {});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rawName, "first");
    EXPECT_EQ(entries[1].rawName, "caf\xe9.mkv");
    EXPECT_EQ(entries[1].name, "caf\xc3\xa9.mkv");
}

namespace {

const char* kAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6; rv:8.0.1) Gecko/20100101 Firefox/8.0.1";

class HTTPFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        content = qvtest::randomBytes(2'000'003, 2);
        qvtest::writeFile(root / "clip.mp4", content);
        qvtest::writeFile(root / "empty.mkv", "");
        std::string extra = std::string("  location = /forbidden.mp4 { return 403; }\n"
                                        "  location = /broken.mp4 { return 500 \"an error page\"; }\n"
                                        "  location = /moved.mp4 { return 302 /clip.mp4; }\n"
                                        "  location = /elsewhere.mp4 { return 302 file:///etc/passwd; }\n"
                                        "  location = /agent { if ($http_user_agent = \"") +
                            kAgent + "\") { return 200 \"agent ok\"; } return 403; }\n";
        server = std::make_unique<qvtest::NginxServer>(root.path(), extra);
        ASSERT_NE(server->port(), 0) << server->error();
    }
    qvtest::TempDir root;
    std::string content;
    std::unique_ptr<qvtest::NginxServer> server;
    HTTPRemoteFiles files;
};

}  // namespace

TEST_F(HTTPFilesTest, ProbeGivesSizeAndTypeAndReadsStartAnywhere) {
    RemoteError error;
    auto p = files.probe(server->url("/clip.mp4"), error);
    ASSERT_TRUE(p) << error.message;
    EXPECT_EQ(p->size, content.size());
    EXPECT_EQ(p->contentType, "video/mp4");
    auto empty = files.stat(server->url("/empty.mkv"), error);
    ASSERT_TRUE(empty) << error.message;
    EXPECT_EQ(empty->size, 0u);
    EXPECT_EQ(empty->rawName, "empty.mkv");

    for (std::uint64_t offset : {0ull, 7ull, 1'234'567ull, 2'000'003ull}) {
        SCOPED_TRACE(offset);
        RemoteError e;
        auto r = files.open(server->url("/clip.mp4"), offset, e);
        ASSERT_TRUE(r) << e.message;
        EXPECT_EQ(r->size(), content.size());
        EXPECT_EQ(readAll(*r, e, 10000), content.substr(offset));
        EXPECT_FALSE(e) << e.message;
    }
    // Asked for a closed range first, the reader goes on past it with a request of its own.
    RemoteError e;
    auto limited = files.open(server->url("/clip.mp4"), 10, e, 70'000);
    ASSERT_TRUE(limited) << e.message;
    EXPECT_EQ(readAll(*limited, e, 30'000), content.substr(10));
    EXPECT_FALSE(e) << e.message;
    auto moved = files.open(server->url("/moved.mp4"), 5, e);
    ASSERT_TRUE(moved) << e.message;
    EXPECT_EQ(readAll(*moved, e), content.substr(5));
}

TEST_F(HTTPFilesTest, AnErrorStatusIsAnErrorNeverData) {
    struct Case {
        const char* path;
        K kind;
        long status;
    };
    for (const auto& c : {Case{"/missing.mp4", K::NotFound, 404}, Case{"/forbidden.mp4", K::AccessDenied, 403},
                          Case{"/broken.mp4", K::Protocol, 500}}) {
        SCOPED_TRACE(c.path);
        RemoteError error;
        EXPECT_FALSE(files.probe(server->url(c.path), error));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.status, c.status);
        RemoteError openError;
        EXPECT_FALSE(files.open(server->url(c.path), 0, openError));
        EXPECT_EQ(openError.kind, c.kind);
    }
    // Only http and https, also where a redirect leads.
    for (const auto& url : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/x"),
                            server->url("/elsewhere.mp4")}) {
        SCOPED_TRACE(url);
        RemoteError error;
        EXPECT_FALSE(files.open(url, 0, error));
        EXPECT_TRUE(error);
    }
}

TEST_F(HTTPFilesTest, RequestsCarryTheFixedAgentUnlessTheySetTheirOwn) {
    RemoteError error;
    auto r = files.open(server->url("/agent"), 0, error);
    ASSERT_TRUE(r) << error.message;
    EXPECT_EQ(readAll(*r, error), "agent ok");
    HTTPRemoteFiles::Options withAgent;
    withAgent.headers = {{"User-Agent", "Other/1.0"}};
    HTTPRemoteFiles own(withAgent);
    EXPECT_FALSE(own.open(server->url("/agent"), 0, error));
    EXPECT_EQ(error.kind, K::AccessDenied);
}
