// The stream relay end to end: nginx and pyftpdlib as sources on loopback, requests as a player
// sends them, the engine player itself, and a cast device's requests from another address.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <thread>

#include "app/servers/ConvertHttp.h"
#include "app/servers/StreamRelay.h"
#include "engine/Engine.h"
#include "engine/Media.h"
#include "kit/foundation/URL.h"
#include "kit/net/HTTPServer.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/Peers.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/TempDir.h"

namespace {

using qvtest::RawHttpClient;

// "/readfile?..." of a relay URL.
std::string target(const std::string& url) {
    auto at = url.find("/readfile");
    return at == std::string::npos ? url : url.substr(at);
}

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = qvtest::randomBytes(1'000'003, 11);
        other = qvtest::randomBytes(1'500'001, 12);
        ::mkdir((served / "dir").c_str(), 0755);
        qvtest::writeFile(served / "dir/clip.mp4", clip);
        qvtest::writeFile(served / "dir/other.mp4", other);
        qvtest::writeFile(served / "dir/song.mp3", "ID3 not really");
        nginx = std::make_unique<qvtest::NginxServer>(
            served.path(), "  location = /forbidden.mp4 { return 403; }\n"
                           "  location = /broken.mp4 { return 500 \"an error page, not media\"; }\n"
                           "  location /box/ { if ($http_authorization != \"Bearer T0KEN\") { return 401; } alias " +
                               served.path() + "/dir/; }\n");
        ASSERT_NE(nginx->port(), 0) << nginx->error();
        ftp = std::make_unique<qvtest::PyFtpServer>(served.path(), "alice", "pass word");
        ASSERT_NE(ftp->port(), 0) << ftp->error();
        relay.setAnyPort(true);
        ASSERT_TRUE(relay.start());
    }
    void TearDown() override { relay.stop(); }

    std::string ftpSource(const std::string& path, std::size_t size, const std::string& login = "alice:pass%20word@") {
        return "ftp://" + login + std::to_string(size) + "@127.0.0.1:" + std::to_string(ftp->port()) + path;
    }
    std::string url(const std::string& protocol, const std::string& src) {
        auto u = relay.urlForPlayer(protocol, src);
        EXPECT_TRUE(u);
        return u.value_or("");
    }
    RawHttpClient::Response get(const std::string& url, const std::string& headers = {}, bool head = false) {
        return RawHttpClient::request(relay.port(), std::string(head ? "HEAD " : "GET ") + target(url) +
                                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n",
                                      head);
    }

    qvtest::TestHome home;
    qvtest::TempDir served;
    std::string clip, other;
    std::unique_ptr<qvtest::NginxServer> nginx;
    std::unique_ptr<qvtest::PyFtpServer> ftp;
    StreamRelay& relay = StreamRelay::shared();
};

}  // namespace

TEST_F(RelayTest, RangeMatrixForEveryProtocolOverHTTPAndFTP) {
    struct Source {
        std::string protocol, src;
    };
    const auto n = clip.size();
    for (const auto& s : {Source{"google", "Clip title@" + nginx->url("/dir/clip.mp4")},
                          Source{"dropbox", "clip.mp4@" + nginx->url("/dir/clip.mp4")},
                          Source{"skyDrive", nginx->url("/dir/clip.mp4?x=1")},
                          Source{"box", "clip.mp4@T0KEN@" + nginx->url("/box/clip.mp4")},
                          Source{"ftp", ftpSource("/dir/clip.mp4", n)}}) {
        SCOPED_TRACE(s.protocol);
        auto u = url(s.protocol, s.src);
        // The URL names the port really held, and no credential.
        EXPECT_EQ(u.rfind("http://127.0.0.1:" + std::to_string(relay.port()) + "/readfile?protocol=" + s.protocol + "&src=", 0), 0u) << u;
        EXPECT_EQ(u.find("alice"), std::string::npos) << u;
        EXPECT_EQ(u.find("T0KEN"), std::string::npos) << u;

        auto whole = get(u);
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.header("content-type"), "video/mp4");
        EXPECT_EQ(whole.body, clip);
        struct Range {
            std::string header;
            std::uint64_t first, last;
        };
        for (const auto& r : {Range{"bytes=0-0", 0, 0}, Range{"bytes=" + std::to_string(n - 1) + "-", n - 1, n - 1},
                              Range{"bytes=1000-", 1000, n - 1}, Range{"bytes=-500", n - 500, n - 1},
                              Range{"bytes=12345-99999", 12345, 99999}, Range{"bytes=777777-1999999", 777777, n - 1}}) {
            SCOPED_TRACE(r.header);
            auto a = get(u, "Range: " + r.header + "\r\n");
            EXPECT_EQ(a.status, 206);
            EXPECT_EQ(a.header("content-range"),
                      "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(n));
            EXPECT_EQ(a.body, clip.substr(r.first, r.last - r.first + 1));
        }
        auto past = get(u, "Range: bytes=" + std::to_string(n) + "-\r\n");
        EXPECT_EQ(past.status, 416);
        EXPECT_EQ(past.header("content-range"), "bytes */" + std::to_string(n));
        EXPECT_TRUE(past.body.empty());
        auto head = get(u, {}, true);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("content-length"), std::to_string(n));
    }
}

TEST_F(RelayTest, ASourceErrorIsAnErrorStatusNeverMedia) {
    struct Case {
        std::string protocol, src;
        int status;
    };
    for (const auto& c : {Case{"google", "x@" + nginx->url("/missing.mp4"), 404},
                          Case{"dropbox", "x@" + nginx->url("/forbidden.mp4"), 403},
                          Case{"skyDrive", nginx->url("/broken.mp4"), 502},
                          Case{"box", "clip.mp4@WRONG@" + nginx->url("/box/clip.mp4"), 403},
                          Case{"ftp", ftpSource("/dir/missing.mp4", 10), 404},
                          Case{"ftp", ftpSource("/dir/clip.mp4", clip.size(), "alice:wrong@"), 403},
                          Case{"google", "x@file:///etc/passwd", 404},
                          Case{"google", "no url at all", 404},
                          Case{"ftp", "ftp://host with blank/x", 404}}) {
        SCOPED_TRACE(c.src);
        auto r = get(url(c.protocol, c.src));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.body.empty());
        EXPECT_NE(r.header("content-type"), "video/mp4");
    }
    // Requests the relay has no answer for.
    for (const auto& t : {std::string("/readfile?protocol=SMB&src=smb://h/s/f.mkv"), std::string("/readfile?protocol=none&src=x"),
                          std::string("/readfile?protocol=google"), std::string("/other?protocol=google&src=x@http://h/"),
                          std::string("/readfile")}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(RawHttpClient::request(relay.port(), "GET " + t + " HTTP/1.1\r\n\r\n").status, 404);
    }
}

TEST_F(RelayTest, SourcesWithCredentialsAreNamedByKeyAndReservedCharactersSurvive) {
    auto u = url("ftp", ftpSource("/dir/clip.mp4", clip.size()));
    ASSERT_NE(u.find("&key="), std::string::npos);
    EXPECT_EQ(get(u).body, clip);
    // The same URL again in a later run (the key is stable), and without its key no login.
    EXPECT_EQ(url("ftp", ftpSource("/dir/clip.mp4", clip.size())), u);
    auto withoutKey = u.substr(0, u.find("&key="));
    EXPECT_EQ(get(withoutKey).status, 403);
    // A key opens only the source it was made for.
    auto otherURL = url("ftp", ftpSource("/dir/other.mp4", other.size()));
    auto swapped = otherURL.substr(0, otherURL.find("&key=")) + u.substr(u.find("&key="));
    EXPECT_EQ(get(swapped).status, 404);

    // "&", "#", "+", "=" and "?" in a name come back whole: the name decides the type.
    auto song = url("google", "a&b#c+d=e?.mp3@" + nginx->url("/dir/song.mp3"));
    auto r = get(song);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "audio/mpeg");
    EXPECT_EQ(r.body, "ID3 not really");
}

TEST_F(RelayTest, TwoStreamsAtOnceEachGetTheirOwnBytes) {
    for (std::string protocol : {"google", "ftp"}) {
        SCOPED_TRACE(protocol);
        auto a = protocol == "ftp" ? url("ftp", ftpSource("/dir/clip.mp4", clip.size()))
                                   : url("google", "a@" + nginx->url("/dir/clip.mp4"));
        auto b = protocol == "ftp" ? url("ftp", ftpSource("/dir/other.mp4", other.size()))
                                   : url("google", "b@" + nginx->url("/dir/other.mp4"));
        RawHttpClient::Response ra, rb;
        std::thread ta([&] { ra = get(a, "Range: bytes=100-\r\n"); });
        std::thread tb([&] { rb = get(b); });
        ta.join();
        tb.join();
        EXPECT_EQ(ra.body, clip.substr(100));
        EXPECT_EQ(rb.body, other);
        EXPECT_EQ(ra.header("content-range"), "bytes 100-" + std::to_string(clip.size() - 1) + "/" + std::to_string(clip.size()));
        EXPECT_EQ(rb.header("content-length"), std::to_string(other.size()));
    }
}

TEST_F(RelayTest, ASlowSourceSlowsOnlyItsOwnStream) {
    qvtest::PyFtpServer slow(served.path(), "alice", "pass word", 20'000);
    ASSERT_NE(slow.port(), 0) << slow.error();
    // More slow streams than the relay has threads to spare or the machine has cores.
    std::vector<std::unique_ptr<RawHttpClient>> waiting;
    auto slowURL = url("ftp", "ftp://alice:pass%20word@" + std::to_string(clip.size()) + "@127.0.0.1:" +
                                  std::to_string(slow.port()) + "/dir/clip.mp4");
    for (int i = 0; i < 24; ++i) {
        waiting.push_back(std::make_unique<RawHttpClient>(relay.port()));
        waiting.back()->send("GET " + target(slowURL) + " HTTP/1.1\r\n\r\n");
    }
    auto fast = get(url("google", "b@" + nginx->url("/dir/other.mp4")));
    EXPECT_EQ(fast.body, other);
    // The slow ones are still on their way.
    auto first = waiting.front()->read(false, 0.5);
    EXPECT_FALSE(first.complete);
}

TEST_F(RelayTest, TheEnginePlayerPlaysAndSeeksThroughTheRelay) {
    enginetest::MovieContent spec;
    spec.seconds = 12;
    spec.subtitles = {};
    enginetest::makeMovie(served / "dir/movie.mkv", spec);
    auto u = url("google", "movie.mkv@" + nginx->url("/dir/movie.mkv"));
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

TEST(RelayPorts, WithNoPortToHoldThereIsNoURL) {
    qvtest::TestHome home;
    auto& relay = StreamRelay::shared();
    relay.setLoopbackAddress("192.0.2.1");  // an address this machine does not have
    EXPECT_FALSE(relay.start());
    EXPECT_FALSE(relay.isRunning());
    EXPECT_EQ(relay.port(), 0);
    EXPECT_FALSE(relay.urlForPlayer("google", "a@http://h/a.mp4"));
    EXPECT_FALSE(relay.urlForCast("google", "a@http://h/a.mp4", "127.0.0.1"));
}

// A cast device fetches from the network: inside a network namespace of the test's own, the relay
// listens on 10.7.0.1 for the cast and the device asks from 10.7.0.2.
TEST(RelayCast, ARequestFromTheNetworkNeedsTheTokenOfItsSource) {
    if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace can be made here (needs root)";
    ASSERT_EQ(qvtest::run("ip link set lo up && ip link add cast0 type veth peer name cast1 && "
                          "ip addr add 10.7.0.1/24 dev cast0 && ip addr add 10.7.0.2/24 dev cast1 && "
                          "ip link set cast0 up && ip link set cast1 up"),
              0);
    qvtest::TestHome home;
    qvtest::TempDir served;
    qvtest::writeFile(served / "a.mp4", "movie bytes");
    qvtest::writeFile(served / "b.mp4", "other movie");
    qvtest::NginxServer nginx(served.path());
    ASSERT_NE(nginx.port(), 0) << nginx.error();
    auto& relay = StreamRelay::shared();
    relay.setAnyPort(true);
    ASSERT_TRUE(relay.start());

    // From 10.7.0.2 to the relay's network address.
    auto fromDevice = [&](const std::string& url) {
        int port = std::atoi(url.c_str() + url.find(':', url.find("://") + 3) + 1);
        RawHttpClient device(static_cast<std::uint16_t>(port), "10.7.0.1", "10.7.0.2");
        device.send("GET " + target(url) + " HTTP/1.1\r\nHost: 10.7.0.1\r\n\r\n");
        return device.read();
    };

    auto cast = relay.urlForCast("google", "a@" + nginx.url("/a.mp4"), "10.7.0.1");
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->rfind("http://10.7.0.1:", 0), 0u) << *cast;
    ASSERT_NE(cast->find("&token="), std::string::npos);
    auto answer = fromDevice(*cast);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "movie bytes");

    auto withoutToken = cast->substr(0, cast->find("&token="));
    EXPECT_EQ(fromDevice(withoutToken).status, 403);
    // The token of one source opens no other.
    auto otherSource = "http://10.7.0.1:" + std::to_string(relay.networkServer()->port()) + "/readfile?protocol=google&src=" +
                       StreamRelay::escapeSource("b@" + nginx.url("/b.mp4")) + cast->substr(cast->find("&token="));
    EXPECT_EQ(fromDevice(otherSource).status, 403);
    // This machine's players need none.
    auto local = relay.urlForPlayer("google", "b@" + nginx.url("/b.mp4"));
    ASSERT_TRUE(local);
    EXPECT_EQ(RawHttpClient::request(relay.port(), "GET " + target(*local) + " HTTP/1.1\r\n\r\n").body, "other movie");

    // When the casts end, the relay leaves the network.
    relay.endCasts();
    EXPECT_EQ(relay.networkServer(), nullptr);
    EXPECT_EQ(fromDevice(*cast).status, 0);  // no answer
    relay.stop();
}
