// The relay's AFP response against the fake AFP server of these tests: ranges, a file beyond
// 4 GiB, names with "@", sources that do not fit, URLs without the login, and the engine player
// playing and seeking a real movie through it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/afp/AFPAsyncFileResponse.h"
#include "app/servers/StreamRelay.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "tests/afp/FakeAFPServer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/TempDir.h"

namespace {

using qvtest::RawHttpClient;

class AFPRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir((media / "Films").c_str(), 0755);
        clip = qvtest::randomBytes(700'001, 9);
        qvtest::writeFile(media / "Films/clip.mp4", clip);
        qvtest::writeFile(media / "Films/a@b.mp3", "ID3 not really");
        server = std::make_unique<afptest::FakeAFPServer>(
            std::vector<std::string>{"Media=" + media.path()},
            std::vector<std::string>{"--big-file", "Media/Films/huge.mkv:" + std::to_string(kHuge)});
        ASSERT_NE(server->port(), 0);
        AFPAsyncFileResponse::registerWithRelay();
        relay.setAnyPort(true);
        ASSERT_TRUE(relay.start());
    }
    void TearDown() override { relay.stop(); }

    // The source the browser builds: the file's AFP URL with the listed size after the login.
    std::string source(const std::string& pathInVolume, std::uint64_t size, const std::string& login = "alice:secret") {
        return AFPAsyncFileResponse::sourceFor(
            "afp://" + login + "@127.0.0.1:" + std::to_string(server->port()) + "/Media" + pathInVolume, size);
    }
    std::string url(const std::string& src) {
        auto u = relay.urlForPlayer("afp", src);
        EXPECT_TRUE(u);
        return u.value_or("");
    }
    RawHttpClient::Response get(const std::string& u, const std::string& headers = {}) {
        return RawHttpClient::request(relay.port(), "GET " + u.substr(u.find("/readfile")) +
                                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }

    static constexpr std::uint64_t kHuge = 6'000'000'007ull;
    qvtest::TestHome home;
    qvtest::TempDir media;
    std::string clip;
    std::unique_ptr<afptest::FakeAFPServer> server;
    StreamRelay& relay = StreamRelay::shared();
};

TEST_F(AFPRelayTest, RangesOfAFileWithoutTheLoginInTheURL) {
    const auto n = clip.size();
    auto u = url(source("/Films/clip.mp4", n));
    EXPECT_EQ(u.find("secret"), std::string::npos) << u;
    EXPECT_EQ(u.find("alice"), std::string::npos) << u;
    auto whole = get(u);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-type"), "video/mp4");
    EXPECT_EQ(whole.body, clip);
    struct Range {
        std::string header;
        std::uint64_t first, last;
    };
    for (const auto& r : {Range{"bytes=0-0", 0, 0}, Range{"bytes=" + std::to_string(n - 1) + "-", n - 1, n - 1},
                          Range{"bytes=-500", n - 500, n - 1}, Range{"bytes=123456-654321", 123456, 654321}}) {
        SCOPED_TRACE(r.header);
        auto a = get(u, "Range: " + r.header + "\r\n");
        EXPECT_EQ(a.status, 206);
        EXPECT_EQ(a.header("content-range"),
                  "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(n));
        EXPECT_EQ(a.body, clip.substr(r.first, r.last - r.first + 1));
    }
    EXPECT_EQ(get(u, "Range: bytes=" + std::to_string(n) + "-\r\n").status, 416);

    // A name with "@" in it, and a source without a size (asked of the server).
    auto song = get(url(source("/Films/a@b.mp3", 14)));
    EXPECT_EQ(song.status, 200);
    EXPECT_EQ(song.header("content-type"), "audio/mpeg");
    EXPECT_EQ(song.body, "ID3 not really");
    auto unsized = get(url("afp://alice:secret@@127.0.0.1:" + std::to_string(server->port()) + "/Media/Films/clip.mp4"));
    EXPECT_EQ(unsized.header("content-length"), std::to_string(n));
}

TEST_F(AFPRelayTest, AFileBeyondFourGibibytesIsAnnouncedAndServedWhole) {
    auto u = url(source("/Films/huge.mkv", kHuge));
    auto head = RawHttpClient::request(relay.port(), "HEAD " + u.substr(u.find("/readfile")) + " HTTP/1.1\r\n\r\n", true);
    EXPECT_EQ(head.header("content-length"), std::to_string(kHuge));
    const std::uint64_t first = kHuge - 100'000;
    auto tail = get(u, "Range: bytes=" + std::to_string(first) + "-\r\n");
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, afptest::bigFileBytes(first, 100'000));
}

TEST_F(AFPRelayTest, SourcesThatCannotBeReadGetAnErrorStatus) {
    struct Case {
        std::string src;
        int status;
    };
    auto port = std::to_string(server->port());
    for (const auto& c : {Case{source("/Films/missing.mp4", 10), 404},
                          Case{source("/Films/clip.mp4", clip.size(), "alice:wrong"), 403},
                          Case{"afp://alice:secret@10@127.0.0.1:" + port + "/Media", 404},
                          Case{"afp://alice:secret@ten@127.0.0.1:" + port + "/Media/Films/clip.mp4", 404},
                          Case{"afp://alice:secret@10@127.0.0.1:" + port + "/Media/../Films/clip.mp4", 404},
                          Case{"afp://alice:secret@10@127.0.0.1:99999/Media/Films/clip.mp4", 404},
                          Case{"smb://alice:secret@10@127.0.0.1/Media/Films/clip.mp4", 404}}) {
        SCOPED_TRACE(c.src);
        auto r = get(url(c.src));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.body.empty());
    }
}

TEST_F(AFPRelayTest, TheEnginePlayerPlaysAndSeeksThroughTheRelay) {
    enginetest::MovieContent movie;
    movie.seconds = 12;
    movie.subtitles = {};
    enginetest::makeMovie(media / "Films/movie.mkv", movie);
    auto size = qvtest::readFile(media / "Films/movie.mkv").size();
    auto u = url(source("/Films/movie.mkv", size));
    engine::Engine::setAudioOutput("adummy");
    enginetest::TestPlayer t;
    t.start(engine::Media::mediaWithURL(u));
    auto time = [&] { return t.player.time().value.value_or(0); };
    ASSERT_TRUE(enginetest::runUntil([&] { return t.player.isPlaying() && time() > 300 && t.sink->count() > 5; }, 60));
    EXPECT_NEAR(t.player.length(), 12000, 500);
    t.player.setTime(8000);
    ASSERT_TRUE(enginetest::runUntil([&] { return time() >= 8000; }, 60)) << time();
    int frames = t.sink->count();
    ASSERT_TRUE(enginetest::runUntil([&] { return t.sink->count() > frames + 5; }, 60));
    EXPECT_GE(time(), 8000);
    t.player.stop();
}

TEST(AFPRelaySource, TheSizeGoesAfterTheLogin) {
    EXPECT_EQ(AFPAsyncFileResponse::sourceFor("afp://bob:pw@nas/Media/a.mkv", 1234), "afp://bob:pw@1234@nas/Media/a.mkv");
    EXPECT_EQ(AFPAsyncFileResponse::sourceFor("afp://:@nas/V/x@y.mkv", 5), "afp://:@5@nas/V/x@y.mkv");
    auto s = AFPAsyncFileResponse::parseSource("afp://bob%3BAUTH%3DDHX2:p%40ss@77@[::1]:5480/V/dir/x@y.mkv");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->user, "bob;AUTH=DHX2");
    EXPECT_EQ(s->password, "p@ss");
    EXPECT_EQ(s->host, "::1");
    EXPECT_EQ(s->port, 5480);
    EXPECT_EQ(s->size, 77u);
    EXPECT_EQ(s->path, "/V/dir/x@y.mkv");
    auto guest = AFPAsyncFileResponse::parseSource("afp://12@nas/V/a.mkv");
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->user, "");
    EXPECT_EQ(guest->port, 548);
    // The form's single space is no login; escapes are removed once.
    EXPECT_EQ(AFPAsyncFileResponse::loginText("%20"), "");
    EXPECT_EQ(AFPAsyncFileResponse::loginText(" "), "");
    EXPECT_EQ(AFPAsyncFileResponse::loginText("a%20b%2520"), "a b%20");
    EXPECT_EQ(AFPAsyncFileResponse::parseSource("afp://%20:%20@5@nas/V/a.mkv")->user, "");
    for (std::string bad : {"afp://nas/V/a.mkv", "afp://a:b@1@nas", "afp://a:b@1@nas/V", "http://a:b@1@nas/V/a",
                            "afp://a:b@1@:548/V/a", "afp://a:b@1@nas:0/V/a"})
        EXPECT_FALSE(AFPAsyncFileResponse::parseSource(bad)) << bad;
}

}  // namespace
