// The WebDAV client: the multi-status reader on its own, and the remote-file adapter against
// lighttpd's mod_webdav on loopback (plain and Digest logins, https with a test certificate).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kit/foundation/RunLoop.h"
#include "kit/net/WebDAVRemoteFiles.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebDAVServer.h"

namespace {

using kit::net::DAVListingParser;
using kit::net::DAVResponseItem;
using kit::net::RemoteEntry;
using kit::net::RemoteError;
using kit::net::WebDAVRemoteFiles;
using K = RemoteError::Kind;
using ::testing::UnorderedElementsAre;

std::string multistatus(const std::string& responses) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">" + responses + "</D:multistatus>";
}

std::string readAll(kit::net::RemoteReader& r, RemoteError& error) {
    std::string out, buf(65536, '\0');
    for (;;) {
        auto n = r.read(std::as_writable_bytes(std::span(buf.data(), buf.size())), error);
        if (n == 0) return out;
        out.append(buf.data(), n);
    }
}

std::vector<std::string> names(const std::vector<RemoteEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name + (e.isFolder() ? "/" : ""));
    return out;
}

const RemoteEntry* named(const std::vector<RemoteEntry>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

double secondsOf(const std::optional<DAVResponseItem::Date>& d) {
    return d ? std::chrono::duration<double>(d->time_since_epoch()).count() : -1;
}

}  // namespace

TEST(DAVListingParser, ReadsResponsesInDocumentOrder) {
    auto items = DAVListingParser(multistatus(R"(
        <D:response><D:href>/dav/a%20b/</D:href><D:propstat><D:prop>
          <D:resourcetype><D:collection/></D:resourcetype>
          <D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>
        </D:prop></D:propstat></D:response>
        <x:response xmlns:x="DAV:"><x:href>/dav/a%20b/f%C3%A9.mkv</x:href><x:propstat><x:prop>
          <x:resourcetype/><x:getcontentlength>  1234</x:getcontentlength>
          <x:getcontenttype>video/x-matroska</x:getcontenttype>
          <x:creationdate>1994-11-06T08:49:37Z</x:creationdate>
          <x:getlastmodified>Sunday, 06-Nov-94 08:49:37 GMT</x:getlastmodified>
        </x:prop></x:propstat></x:response>)"))
                     .parse();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].href, "/dav/a b/");
    EXPECT_EQ((*items)[0].resourceType, 1);
    EXPECT_EQ((*items)[0].contentLength, 0) << "missing: 0";
    EXPECT_EQ(secondsOf((*items)[0].modificationDate), 784111777);
    EXPECT_EQ((*items)[1].href, "/dav/a b/fé.mkv");
    EXPECT_EQ((*items)[1].rawHref, "/dav/a%20b/f%C3%A9.mkv");
    EXPECT_EQ((*items)[1].resourceType, 0);
    EXPECT_EQ((*items)[1].contentLength, 1234);
    EXPECT_EQ((*items)[1].contentType, "video/x-matroska");
    EXPECT_EQ(secondsOf((*items)[1].creationDate), 784111777);
    EXPECT_EQ(secondsOf((*items)[1].modificationDate), 784111777) << "RFC 850";
    EXPECT_EQ((*items)[1].description(),
              "href = /dav/a b/fé.mkv; modificationDate = 1994-11-06 08:49:37 +0000; contentLength = 1234; "
              "contentType = video/x-matroska; creationDate = 1994-11-06 08:49:37 +0000; resourceType = 0;");
}

TEST(DAVListingParser, FieldsAndDatesInEveryForm) {
    struct Case {
        const char* text;
        double seconds;
    };
    for (auto c : {Case{"Sun, 06 Nov 1994 08:49:37 GMT", 784111777}, Case{"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
                   Case{"Sun Nov  6 08:49:37 1994", 784111777}, Case{"yesterday", -1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(secondsOf(DAVListingParser::httpDate(c.text)), c.seconds);
    }
    EXPECT_EQ(secondsOf(DAVListingParser::iso8601Date("1994-11-06T09:49:37+01:00")), 784111777);
    for (auto [text, value] : {std::pair{"  1234", 1234LL}, {"12ab", 12LL}, {"", 0LL}, {"x1", 0LL},
                               {"99999999999999999999999", 9223372036854775807LL}})
        EXPECT_EQ(DAVListingParser::contentLength(text), value) << text;
    EXPECT_EQ(WebDAVRemoteFiles::depthHeader(0), "0");
    EXPECT_EQ(WebDAVRemoteFiles::depthHeader(1), "1");
    EXPECT_EQ(WebDAVRemoteFiles::depthHeader(5), "infinity");
}

TEST(DAVListingParser, RefusesBrokenBodiesAndLoadsNoExternalEntity) {
    EXPECT_FALSE(DAVListingParser("<D:multistatus xmlns:D=\"DAV:\"><D:response>").parse());
    EXPECT_FALSE(DAVListingParser("<html>not a listing").parse());
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "secret", "TOP-SECRET");
    auto items = DAVListingParser("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY s SYSTEM \"file://" + dir.path() +
                                  "/secret\">]><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a&s;</D:href>"
                                  "</D:response></D:multistatus>")
                     .parse();
    if (items) {
        ASSERT_EQ(items->size(), 1u);
        EXPECT_EQ((*items)[0].href.find("TOP-SECRET"), std::string::npos);
    }
}

// A listing's entries: the folder itself left out by its whole path, so that a child of the same
// name stays; names unescaped (UTF-8, else Latin-1), raw names escaped for a path.
TEST(WebDAVRemoteFiles, EntriesOfAListingLeaveOutTheFolderItselfOnly) {
    auto items = DAVListingParser(multistatus(
                                      "<D:response><D:href>http://h:8/dav/Movies/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>"
                                      "<D:response><D:href>/dav/Movies/Movies/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>"
                                      "<D:response><D:href>/dav/Movies/caf%e9.avi</D:href><D:propstat><D:prop><D:getcontentlength>7</D:getcontentlength></D:prop></D:propstat></D:response>"
                                      "<D:response><D:href>/dav/Movies/50%25%20off.mp4</D:href></D:response>"
                                      "<D:response><D:href>/dav/Movies/..</D:href></D:response>"))
                     .parse();
    ASSERT_TRUE(items);
    auto entries = WebDAVRemoteFiles::entriesOf(*items, "http://h:8/dav", "/Movies/");
    ASSERT_EQ(names(entries), (std::vector<std::string>{"Movies/", "café.avi", "50% off.mp4"}));
    EXPECT_EQ(entries[0].rawName, "Movies");
    EXPECT_EQ(entries[1].rawName, "caf%E9.avi");
    EXPECT_EQ(entries[1].size, 7u);
    EXPECT_EQ(entries[2].rawName, "50%25%20off.mp4");
}

class WebDAVFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"Kids Films", "Movies", "Movies/Movies", "été", "basic", "digest"}) ::mkdir((root / folder).c_str(), 0755);
        content = qvtest::randomBytes(1'500'001, 3);
        qvtest::writeFile(root / "Kids Films/film #1.mkv", content);
        qvtest::writeFile(root / "Movies/Movies/inner.mp4", "inner");
        qvtest::writeFile(root / "été/chanson d'été.mp3", "chanson");
        qvtest::writeFile(root / "100%25 real.mp4", "literal escape in the name");
        qvtest::writeFile(root / "basic/private.mp4", "basic");
        qvtest::writeFile(root / "digest/private.mp4", "digest");
        server = std::make_unique<qvtest::WebDAVServer>(root.path(), true);
        ASSERT_NE(server->port(), 0) << server->error();
    }
    qvtest::TempDir root;
    std::string content;
    std::unique_ptr<qvtest::WebDAVServer> server;
};

TEST_F(WebDAVFilesTest, ListsNonASCIIAndEscapedNamesAndReadsThem) {
    WebDAVRemoteFiles files(server->url(), std::nullopt);
    RemoteError error;
    auto top = files.list("/", error);
    ASSERT_FALSE(error) << error.message;
    EXPECT_THAT(names(top), ::testing::IsSupersetOf({"Kids Films/", "Movies/", "été/", "100%25 real.mp4"}));
    const auto* literal = named(top, "100%25 real.mp4");
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(literal->size, 26u);

    // Each entry's raw name makes the path of the next request.
    const auto* kids = named(top, "Kids Films");
    ASSERT_NE(kids, nullptr);
    auto kidsPath = kit::net::remote::joinPath("/", kids->rawName) + "/";
    EXPECT_EQ(kidsPath, "/Kids%20Films/");
    auto films = files.list(kidsPath, error);
    ASSERT_FALSE(error) << error.message;
    ASSERT_EQ(names(films), std::vector<std::string>{"film #1.mkv"});
    EXPECT_EQ(films[0].size, content.size());
    EXPECT_TRUE(films[0].date);
    auto filmPath = kit::net::remote::joinPath(kidsPath, films[0].rawName);
    auto reader = files.open(filmPath, 1000, error);
    ASSERT_TRUE(reader) << error.message;
    EXPECT_EQ(reader->size(), content.size());
    EXPECT_EQ(readAll(*reader, error), content.substr(1000));
    EXPECT_FALSE(error) << error.message;

    auto song = files.list(kit::net::remote::joinPath("/", named(top, "été")->rawName) + "/", error);
    EXPECT_EQ(names(song), std::vector<std::string>{"chanson d'été.mp3"});
    reader = files.open(kit::net::remote::joinPath("/", literal->rawName), 0, error);
    ASSERT_TRUE(reader) << error.message;
    EXPECT_EQ(readAll(*reader, error), "literal escape in the name");

    // A sub-folder named like its folder is listed; the folder itself is not.
    EXPECT_EQ(names(files.list("/Movies/", error)), std::vector<std::string>{"Movies/"});
    EXPECT_EQ(names(files.list("/Movies/Movies/", error)), std::vector<std::string>{"inner.mp4"});

    auto stat = files.stat(filmPath, error);
    ASSERT_TRUE(stat) << error.message;
    EXPECT_EQ(stat->name, "film #1.mkv");
    EXPECT_EQ(stat->size, content.size());
    EXPECT_EQ(files.sourceIdentity(filmPath), server->url() + "/Kids%20Films/film%20%231.mkv");
}

TEST_F(WebDAVFilesTest, AnErrorStatusFailsWithThatStatus) {
    WebDAVRemoteFiles files(server->url(), std::nullopt);
    RemoteError error;
    EXPECT_TRUE(files.list("/missing/", error).empty());
    EXPECT_EQ(error.kind, K::NotFound);
    EXPECT_EQ(error.status, 404);
    error = {};
    EXPECT_FALSE(files.open("/missing.mp4", 0, error));
    EXPECT_EQ(error.status, 404);
}

// Basic and Digest: the login is given when the server asks for it, never before; a wrong one is
// refused with 401 after one answer.
TEST_F(WebDAVFilesTest, LogsInWithBasicAndDigestOnlyWhenAsked) {
    struct Case {
        const char* area;
        const char* user;
        const char* password;
        const char* tail;  // the file's text from its third byte
    };
    for (auto c : {Case{"/basic/", qvtest::WebDAVServer::kBasicUser, qvtest::WebDAVServer::kBasicPassword, "sic"},
                   Case{"/digest/", qvtest::WebDAVServer::kDigestUser, qvtest::WebDAVServer::kDigestPassword, "gest"}}) {
        SCOPED_TRACE(c.area);
        RemoteError error;
        WebDAVRemoteFiles good(server->url(), WebDAVRemoteFiles::Login{c.user, c.password});
        EXPECT_EQ(names(good.list(c.area, error)), std::vector<std::string>{"private.mp4"});
        EXPECT_FALSE(error) << error.message;
        auto reader = good.open(std::string(c.area) + "private.mp4", 2, error);
        ASSERT_TRUE(reader) << error.message;
        EXPECT_EQ(readAll(*reader, error), c.tail);

        for (auto login : {std::optional<WebDAVRemoteFiles::Login>{}, std::optional(WebDAVRemoteFiles::Login{c.user, "wrong"})}) {
            WebDAVRemoteFiles bad(server->url(), login);
            error = {};
            EXPECT_TRUE(bad.list(c.area, error).empty());
            EXPECT_EQ(error.kind, K::AccessDenied);
            EXPECT_EQ(error.status, 401);
        }
    }
    // Every login began with a request the server refused: nothing was sent before it asked.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return server->accessLog().find("/digest/private.mp4") != std::string::npos; }, 30));
    auto log = server->accessLog();
    auto first = log.find("PROPFIND /basic/ HTTP/1.1");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("401", first), std::string::npos);
    EXPECT_EQ(log.substr(first, log.find('\n', first) - first).find(" 207 "), std::string::npos)
        << "the first request of the area went without a login";
}

TEST_F(WebDAVFilesTest, HTTPSChecksTheCertificateUnlessTrustedOrAllowed) {
    RemoteError error;
    WebDAVRemoteFiles unchecked(server->httpsURL(), std::nullopt);
    EXPECT_TRUE(unchecked.list("/", error).empty());
    EXPECT_EQ(error.kind, K::AccessDenied) << error.message;

    WebDAVRemoteFiles::Options trusted;
    trusted.trustedCertificates = server->certificate();
    WebDAVRemoteFiles files(server->httpsURL(), WebDAVRemoteFiles::Login{qvtest::WebDAVServer::kDigestUser,
                                                                         qvtest::WebDAVServer::kDigestPassword},
                            trusted);
    error = {};
    EXPECT_EQ(names(files.list("/digest/", error)), std::vector<std::string>{"private.mp4"});
    EXPECT_FALSE(error) << error.message;

    WebDAVRemoteFiles::Options allowed;
    allowed.allowUntrustedCertificate = true;
    WebDAVRemoteFiles anyCertificate(server->httpsURL(), std::nullopt, allowed);
    error = {};
    EXPECT_FALSE(anyCertificate.list("/", error).empty());
    EXPECT_FALSE(error) << error.message;
}

TEST_F(WebDAVFilesTest, MakesRenamesCopiesPutsAndDeletes) {
    WebDAVRemoteFiles files(server->url(), std::nullopt);
    RemoteError error;
    EXPECT_TRUE(files.makeFolder("/New%20Folder/", error)) << error.message;
    EXPECT_TRUE(files.rename("/100%2525%20real.mp4", "/New%20Folder/moved%20%C3%A9.mp4", error)) << error.message;
    EXPECT_EQ(qvtest::readFile(root / "New Folder/moved é.mp4"), "literal escape in the name");
    EXPECT_FALSE(files.rename("/Movies/Movies/inner.mp4", "/Kids%20Films/film%20%231.mkv", error))
        << "an existing file is not overwritten";
    std::string bytes("binary\0body\xff", 12);
    EXPECT_TRUE(files.put("/New%20Folder/put%20%23.bin", bytes, error)) << error.message;
    EXPECT_EQ(qvtest::readFile(root / "New Folder/put #.bin"), bytes);
    EXPECT_TRUE(files.put("/New%20Folder/empty.bin", "", error)) << error.message;
    EXPECT_EQ(qvtest::readFile(root / "New Folder/empty.bin"), "");
    EXPECT_TRUE(files.copy("/New%20Folder/put%20%23.bin", "/New%20Folder/copy.bin", false, error)) << error.message;
    EXPECT_EQ(qvtest::readFile(root / "New Folder/copy.bin"), bytes);
    EXPECT_FALSE(files.copy("/New%20Folder/empty.bin", "/New%20Folder/copy.bin", false, error)) << "kept without Overwrite";
    EXPECT_EQ(error.status, 412);
    EXPECT_TRUE(files.copy("/New%20Folder/empty.bin", "/New%20Folder/copy.bin", true, error)) << error.message;
    EXPECT_EQ(qvtest::readFile(root / "New Folder/copy.bin"), "");
    EXPECT_TRUE(files.remove("/New%20Folder/", true, error)) << error.message;
    struct stat st;
    EXPECT_NE(::stat((root / "New Folder").c_str(), &st), 0);
}
