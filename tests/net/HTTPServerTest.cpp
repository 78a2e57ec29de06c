#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "kit/net/HTTPConnection.h"
#include "kit/net/HTTPServer.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/TempDir.h"

using qvtest::RawHttpClient;

namespace {

std::string randomBytes(std::size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// A response that has nothing until it is told to go on (from another thread), then the text.
class LateResponse : public kit::net::HTTPResponse {
public:
    explicit LateResponse(std::string text) : text(std::move(text)) {}
    std::uint64_t contentLength() override { return text.size(); }
    std::uint64_t offset() override { return pos; }
    void setOffset(std::uint64_t o) override { pos = o; }
    std::string readDataOfLength(std::size_t n) override {
        if (!ready) return {};
        auto out = text.substr(pos, n);
        pos += out.size();
        return out;
    }
    bool isDone() override { return pos >= text.size(); }
    void connectionDidClose() override { closed = true; }
    bool chunked = false;
    bool isChunked() override { return chunked; }
    std::atomic<bool> ready{false};
    std::atomic<bool> closed{false};
    // Set on a server thread, looked at by the test.
    void setConnection(std::weak_ptr<kit::net::HTTPConnection> c) {
        std::lock_guard lock(m);
        connection = std::move(c);
    }
    bool hasConnection() {
        std::lock_guard lock(m);
        return !connection.expired();
    }
    void go() {
        ready = true;
        std::unique_lock lock(m);
        auto c = connection.lock();
        lock.unlock();
        if (c) c->responseHasAvailableData();
    }

private:
    std::mutex m;
    std::weak_ptr<kit::net::HTTPConnection> connection;
    std::string text;
    std::uint64_t pos = 0;
};

class StringSource : public kit::net::HTTPSource {
public:
    explicit StringSource(std::string data) : data(std::move(data)) {}
    std::optional<std::uint64_t> size() override { return data.size(); }
    std::size_t readAt(std::uint64_t offset, std::span<std::byte> into, std::error_code&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow remote
        if (offset >= data.size()) return 0;
        auto n = std::min<std::size_t>({into.size(), data.size() - offset, 7000});  // short reads
        std::memcpy(into.data(), data.data() + offset, n);
        std::uint64_t end = offset + into.size();
        for (auto seen = furthestAsked.load(); end > seen && !furthestAsked.compare_exchange_weak(seen, end);) {
        }
        return n;
    }
    std::string data;
    std::atomic<std::uint64_t> furthestAsked{0};  // the end of the furthest read asked for
};

struct Shared {
    std::shared_ptr<LateResponse> late;
    std::shared_ptr<StringSource> source;
};
Shared* shared = nullptr;

class TestConnection : public kit::net::HTTPConnection {
public:
    using kit::net::HTTPConnection::HTTPConnection;
    std::shared_ptr<kit::net::HTTPResponse> httpResponseForMethodURI(const std::string& method,
                                                                const std::string& uri) override {
        if (uri == "/late") {
            shared->late->setConnection(weak_from_this());
            return shared->late;
        }
        if (uri == "/source")
            return std::make_shared<kit::net::HTTPSourceResponse>(shared->source, weak_from_this());
        if (uri == "/throw") throw std::runtime_error("handler failed");
        return kit::net::HTTPConnection::httpResponseForMethodURI(method, uri);
    }
};

class HTTPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared = &state;
        content = randomBytes(100003);
        qvtest::writeFile(root / "file.bin", content);
        qvtest::writeFile(root / "a b.txt", "hello");
        server.setDocumentRoot(root.path());
        server.setInterface("127.0.0.1");
        server.setEphemeralPort(true);
        server.setConnectionClass<TestConnection>();
    }
    void TearDown() override {
        server.stop();
        shared = nullptr;
    }
    void start() { ASSERT_TRUE(server.start()); }
    std::string url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
    }
    std::string get(const std::string& path, const std::string& extra = "") {
        return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
    }

    qvtest::TempDir root;
    kit::net::HTTPServer server;
    std::string content;
    Shared state;
};

}  // namespace

TEST_F(HTTPServerTest, RangeMatrixThroughCurl) {
    start();
    const std::uint64_t n = content.size();
    struct Case {
        std::string range;
        int status;
        std::uint64_t first, last;  // expected bytes for 206
    };
    const Case cases[] = {
        {"0-0", 206, 0, 0},
        {"-1", 206, n - 1, n - 1},
        {"-65536", 206, n - 65536, n - 1},
        {"99-", 206, 99, n - 1},
        {std::to_string(n - 1) + "-" + std::to_string(n - 1), 206, n - 1, n - 1},
        {"4095-70001", 206, 4095, 70001},  // unaligned on both ends
        {"1-4097", 206, 1, 4097},
        {"0-18446744073709551615", 206, 0, n - 1},
        {std::to_string(n) + "-", 416, 0, 0},
        {std::to_string(n + 10) + "-" + std::to_string(n + 20), 416, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        std::string out;
        auto cmd = "curl -s -o '" + (root / "body") + "' -D - -H 'Range: bytes=" + c.range + "' '" + url("/file.bin") + "'";
        ASSERT_EQ(qvtest::run(cmd, &out), 0);
        EXPECT_NE(out.find("HTTP/1.1 " + std::to_string(c.status)), std::string::npos) << out;
        auto body = qvtest::readFile(root / "body");
        if (c.status == 206) {
            EXPECT_EQ(body, content.substr(c.first, c.last - c.first + 1));
            EXPECT_NE(out.find("Content-Range: bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" +
                               std::to_string(n)),
                      std::string::npos)
                << out;
        } else {
            EXPECT_TRUE(body.empty());
            EXPECT_NE(out.find("Content-Range: bytes */" + std::to_string(n)), std::string::npos) << out;
        }
    }
    // Without a Range: the whole file.
    ASSERT_EQ(qvtest::run("curl -s -o '" + (root / "body") + "' '" + url("/file.bin") + "'"), 0);
    EXPECT_EQ(qvtest::readFile(root / "body"), content);
}

TEST_F(HTTPServerTest, SeveralRangesComeAsMultipartByteranges) {
    start();
    auto r = RawHttpClient::request(server.port(), get("/file.bin", "Range: bytes=0-9,100-199,-5\r\n"));
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.status, 206);
    auto type = r.header("content-type");
    ASSERT_EQ(type.rfind("multipart/byteranges; boundary=", 0), 0u) << type;
    auto boundary = type.substr(type.find('=') + 1);
    std::string expected;
    for (auto [a, b] : {std::pair<std::size_t, std::size_t>{0, 9}, {100, 199}, {content.size() - 5, content.size() - 1}}) {
        expected += "\r\n--" + boundary + "\r\nContent-Range: bytes " + std::to_string(a) + "-" + std::to_string(b) +
                    "/" + std::to_string(content.size()) + "\r\n\r\n" + content.substr(a, b - a + 1);
    }
    expected += "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(r.body, expected);
}

TEST_F(HTTPServerTest, HeadSendsTheHeaderAloneAndKeepsTheConnection) {
    start();
    RawHttpClient c(server.port());
    c.send("HEAD /file.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    auto r = c.read(/*head=*/true);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-length"), std::to_string(content.size()));
    EXPECT_EQ(r.header("accept-ranges"), "bytes");
    EXPECT_FALSE(r.header("date").empty());
    c.send(get("/a%20b.txt"));
    auto r2 = c.read();
    EXPECT_EQ(r2.status, 200);
    EXPECT_EQ(r2.body, "hello");
}

TEST_F(HTTPServerTest, KeepAliveFollowsVersionAndConnectionHeader) {
    start();
    struct Case {
        std::string request;
        bool staysOpen;
    };
    const Case cases[] = {
        {"GET /a%20b.txt HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"GET /a%20b.txt HTTP/1.1\r\nConnection: Close\r\n\r\n", false},
        {"GET /a%20b.txt HTTP/1.0\r\n\r\n", false},
        {"GET /a%20b.txt HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
        {"GET /missing HTTP/1.1\r\n\r\n", true},  // 404 keeps the connection
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        RawHttpClient client(server.port());
        client.send(c.request);
        auto r = client.read();
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(client.closedByPeer(0.3), !c.staysOpen);
    }
}

TEST_F(HTTPServerTest, PipelinedRequestsAreAnsweredInOrder) {
    start();
    RawHttpClient c(server.port());
    c.send(get("/a%20b.txt") + get("/missing") + get("/file.bin", "Range: bytes=5-9\r\n"));
    EXPECT_EQ(c.read().body, "hello");
    EXPECT_EQ(c.read().status, 404);
    EXPECT_EQ(c.read().body, content.substr(5, 5));
}

TEST_F(HTTPServerTest, MalformedRequestsGetAnErrorOrADropNeverACrash) {
    start();
    std::string manyLines = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 100; ++i) manyLines += "X-" + std::to_string(i) + ": y\r\n";
    struct Case {
        std::string name, request;
        int status;  // 0: dropped without a reply
    };
    const Case cases[] = {
        {"101 lines", manyLines + "\r\n", 0},
        {"line of 8191 bytes", "GET /" + std::string(8186, 'a') + " HTTP/1.1\r\n\r\n", 0},
        {"GET with a body", "GET /a%20b.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 400},
        {"POST without a length", "POST / HTTP/1.1\r\n\r\n", 400},
        {"chunked request body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400},
        {"binary junk", std::string("\x01\x02\xff junk\r\n\r\n", 12), 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"version 2.0", "GET / HTTP/2.0\r\n\r\n", 505},
        {"version 1.2", "GET / HTTP/1.2\r\n\r\n", 505},
        {"version 1.9 with a length", "GET / HTTP/1.9\r\nContent-Length: 0\r\n\r\n", 505},
        {"version 0.9", "GET / HTTP/0.9\r\n\r\n", 505},
        {"unsupported method", "DELETE /a%20b.txt HTTP/1.1\r\n\r\n", 405},
        {"handler throws", "GET /throw HTTP/1.1\r\n\r\n", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient client(server.port());
        client.send(c.request);
        if (c.status == 0) {
            std::string rest;
            EXPECT_TRUE(client.closedByPeer(5, &rest));
            EXPECT_EQ(rest, "");
        } else {
            auto r = client.read();
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.header("content-length"), "0");
            EXPECT_FALSE(r.header("date").empty());
            EXPECT_TRUE(client.closedByPeer(5));
        }
    }
    // 100 lines are still fine.
    std::string hundred = "GET /a%20b.txt HTTP/1.1\r\n";
    for (int i = 0; i < 99; ++i) hundred += "X-" + std::to_string(i) + ": y\r\n";
    EXPECT_EQ(RawHttpClient::request(server.port(), hundred + "\r\n").body, "hello");
}

TEST_F(HTTPServerTest, PathsOutsideTheDocumentRootAreNotFound) {
    qvtest::TempDir outside;
    qvtest::writeFile(outside / "secret", "secret");
    ::symlink((outside / "secret").c_str(), (root / "link").c_str());
    start();
    auto rel = "/.." + outside.path() + "/secret";
    for (const std::string& path : std::vector<std::string>{"/../secret", "/%2e%2e/%2E%2E" + outside.path() + "/secret", rel, "/link",
                             "/a%20b.txt%00", "/..%5c..%5csecret", "/%zz"}) {
        SCOPED_TRACE(path);
        auto r = RawHttpClient::request(server.port(), get(path));
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
}

TEST_F(HTTPServerTest, StreamingResponseWaitsWithoutHoldingTheServerThread) {
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with a length");
        kit::net::HTTPServer::Limits limits;
        limits.threads = 1;
        server.setLimits(limits);
        auto text = randomBytes(300000, 7);
        state.late = std::make_shared<LateResponse>(text);
        state.late->chunked = chunked;
        start();
        RawHttpClient streaming(server.port());
        streaming.send(get("/late"));
        while (!state.late->hasConnection()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // While the stream waits, the single server thread still answers others.
        EXPECT_EQ(RawHttpClient::request(server.port(), get("/a%20b.txt")).body, "hello");
        std::thread([late = state.late] { late->go(); }).join();
        auto r = streaming.read();
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.body, text);
        EXPECT_EQ(r.header("transfer-encoding"), chunked ? "chunked" : "");
        // told when the body is complete; the server may tell it just after the client has read it all
        for (int i = 0; i < 500 && !state.late->closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(state.late->closed);
        server.stop();
    }
}

TEST_F(HTTPServerTest, SourceResponseServesRangesFromASlowSource) {
    state.source = std::make_shared<StringSource>(randomBytes(400001, 3));
    start();
    RawHttpClient c(server.port());
    c.send(get("/source", "Range: bytes=12345-267890\r\n"));
    auto r = c.read();
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.body, state.source->data.substr(12345, 267890 - 12345 + 1));
    c.send(get("/source"));
    EXPECT_EQ(c.read().body, state.source->data);
    c.send(get("/source", "Range: bytes=400001-\r\n"));
    EXPECT_EQ(c.read().status, 416);

    // Reading ahead never asks for more than the range being sent.
    state.source->furthestAsked = 0;
    c.send(get("/source", "Range: bytes=1000-1999\r\n"));
    EXPECT_EQ(c.read().body, state.source->data.substr(1000, 1000));
    EXPECT_EQ(state.source->furthestAsked.load(), 2000u);
}

TEST_F(HTTPServerTest, StoppingWhileAResponseWaitsTellsTheResponse) {
    state.late = std::make_shared<LateResponse>("never sent");
    start();
    RawHttpClient streaming(server.port());
    streaming.send(get("/late"));
    while (!state.late->hasConnection()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    EXPECT_TRUE(state.late->closed);
    EXPECT_TRUE(streaming.closedByPeer(2));
    EXPECT_EQ(server.numberOfHTTPConnections(), 0u);
}

TEST_F(HTTPServerTest, IdleConnectionsAreClosed) {
    kit::net::HTTPServer::Limits limits;
    limits.idleTimeout = std::chrono::milliseconds(300);
    server.setLimits(limits);
    start();
    RawHttpClient silent(server.port());
    EXPECT_TRUE(silent.closedByPeer(5));
    RawHttpClient halfway(server.port());
    halfway.send("GET / HTTP/1.1\r\nHost:");
    EXPECT_TRUE(halfway.closedByPeer(5));
    RawHttpClient used(server.port());
    used.send(get("/a%20b.txt"));
    EXPECT_EQ(used.read().body, "hello");
    EXPECT_TRUE(used.closedByPeer(5));
}

TEST_F(HTTPServerTest, ConnectionsBeyondTheCapWaitForOneToClose) {
    kit::net::HTTPServer::Limits limits;
    limits.maxConnections = 2;
    server.setLimits(limits);
    start();
    auto first = std::make_unique<RawHttpClient>(server.port());
    RawHttpClient second(server.port());
    first->send(get("/a%20b.txt"));
    ASSERT_EQ(first->read().body, "hello");
    second.send(get("/a%20b.txt"));
    ASSERT_EQ(second.read().body, "hello");
    RawHttpClient third(server.port());  // accepted by the system, not yet by the server
    third.send(get("/a%20b.txt"));
    auto early = third.read(false, 0.5);
    EXPECT_FALSE(early.complete);
    first.reset();
    auto late = third.read(false, 5);
    EXPECT_EQ(late.body, "hello");
}

TEST_F(HTTPServerTest, ATakenPortIsFollowedByThePort11111Higher) {
    int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
    std::uint16_t taken = ntohs(a.sin_port);
    server.setEphemeralPort(false);
    server.setPort(taken);
    EXPECT_EQ(server.port(), taken);
    start();
    std::uint32_t p = taken;
    bool inSequence = false;
    for (int i = 1; i < 7 && !inSequence; ++i) {
        p = (p + 11111) % 65536;
        inSequence = server.port() == p || p == 0;
    }
    EXPECT_NE(server.port(), taken);
    EXPECT_TRUE(inSequence) << server.port();
    ::close(blocker);
}

TEST_F(HTTPServerTest, LargeFileGoesOutWhole) {
    const std::size_t size = (64u << 20) + 12345;
    {
        std::ofstream f(root / "big.bin", std::ios::binary);
        auto block = randomBytes(1 << 20, 9);
        for (std::size_t written = 0; written < size; written += block.size())
            f.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
    start();
    ASSERT_EQ(qvtest::run("curl -s -o '" + (root / "copy.bin") + "' '" + url("/big.bin") + "'"), 0);
    EXPECT_EQ(qvtest::run("cmp -s '" + (root / "big.bin") + "' '" + (root / "copy.bin") + "'"), 0);
    ASSERT_EQ(qvtest::run("curl -s -r 33554431-41943040 -o '" + (root / "part.bin") + "' '" + url("/big.bin") + "'"), 0);
    EXPECT_EQ(qvtest::run("cmp -s -i 33554431:0 -n 8388610 '" + (root / "big.bin") + "' '" + (root / "part.bin") + "'"), 0);
}
