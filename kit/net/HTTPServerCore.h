#pragma once
// Internals shared by HTTPServer and HTTPConnection; not for use elsewhere.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/foundation/Thread.h"
#include "kit/net/BonjourPublisher.h"
#include "kit/net/HTTPConnection.h"
#include "kit/net/HTTPServer.h"

namespace kit::net {

struct HTTPServer::Core : std::enable_shared_from_this<HTTPServer::Core> {
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

    HTTPServer* server = nullptr;
    HTTPServer::Limits limits;
    HTTPServer::ConnectionFactory factory;
    std::shared_ptr<boost::asio::io_context> ioc = std::make_shared<boost::asio::io_context>();
    Strand acceptStrand{boost::asio::make_strand(*ioc)};
    boost::asio::ip::tcp::acceptor acceptor{acceptStrand};
    boost::asio::steady_timer retryTimer{acceptStrand};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::vector<kit::Thread> threads;
    std::unique_ptr<BonjourPublisher> bonjour;

    mutable std::mutex m;  // guards the fields below
    std::unordered_set<std::shared_ptr<HTTPConnection>> connections;
    bool acceptPaused = false;
    bool stopping = false;
    bool drained = false;  // no handler may be posted any more

    void accept();
    void adopt(boost::asio::ip::tcp::socket socket);
    void remove(HTTPConnection* connection);
};

// The network side of one connection.
struct HTTPConnectionIO {
    HTTPConnectionIO(HTTPConnection& c, std::shared_ptr<HTTPServer::Core> core, boost::asio::ip::tcp::socket socket);

    HTTPConnection& c;
    std::shared_ptr<boost::asio::io_context> ioc;  // outlives every handler of this connection
    std::weak_ptr<HTTPServer::Core> core;
    boost::asio::ip::tcp::socket socket;
    boost::asio::steady_timer timer;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds idle;
    bool closed = false;
    bool lingering = false;

    // Reading.
    std::string inbuf;
    std::size_t lineStart = 0;
    int lines = 0;
    std::vector<char> readbuf = std::vector<char>(32768);
    std::uint64_t bodyRemaining = 0;

    // Replying.
    struct Segment {
        std::string prefix;
        std::uint64_t first = 0;
        std::uint64_t length = 0;
    };
    std::shared_ptr<HTTPResponse> response;
    std::vector<Segment> segments;
    std::size_t segIndex = 0;
    bool segStarted = false;
    std::uint64_t segRemaining = 0;
    std::uint64_t fileOffset = 0;
    std::string trailer, out, chunk, chunkSuffix;
    bool chunkedMode = false, http11Chunks = false;
    bool keepAlive = true;
    bool writing = false, waitingForData = false, wakePending = false;
    bool waitingHeader = false;  // the response is not ready to say its status and length yet

    void start();
    void post(std::function<void()> fn);
    void touch();
    void noDeadline();
    void armTimer();

    void readRequest();
    void parseHeader();
    void readMore(void (HTTPConnectionIO::*next)());
    void onHeader(std::size_t end);
    void readBody();
    bool deliver(const char* data, std::size_t n);
    void handleRequest();
    void sendError(int status, bool close);
    void sendResponse(std::shared_ptr<HTTPResponse> r, bool allowRanges);
    void continueBody();
    void pumpChunked();
    void sendFile();
    void writeOut(std::function<void()> then);
    void onWake();
    void waitForData();
    void flushThenFinish();
    void finish();
    void lingerClose();
    void closeNow();
};

}  // namespace kit::net
