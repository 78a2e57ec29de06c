#include "kit/net/HTTPResponse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <chrono>

#include "kit/foundation/Thread.h"
#include "kit/net/HTTPConnection.h"

namespace kit::net {

HTTPDataResponse::HTTPDataResponse(std::string data, int status, HTTPHeaderFields headers)
    : data(std::move(data)), code(status), headers(std::move(headers)) {}

std::string HTTPDataResponse::readDataOfLength(std::size_t length) {
    if (pos >= data.size()) return {};
    auto n = std::min<std::uint64_t>(length, data.size() - pos);
    std::string out = data.substr(pos, n);
    pos += n;
    return out;
}

std::shared_ptr<HTTPFileResponse> HTTPFileResponse::open(const std::string& path, HTTPHeaderFields headers) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<HTTPFileResponse>(
        new HTTPFileResponse(fd, static_cast<std::uint64_t>(st.st_size), path, std::move(headers)));
}

HTTPFileResponse::HTTPFileResponse(int fd, std::uint64_t size, std::string path, HTTPHeaderFields headers)
    : fd(fd), size(size), path(std::move(path)), headers(std::move(headers)) {}

HTTPFileResponse::~HTTPFileResponse() { ::close(fd); }

std::string HTTPFileResponse::readDataOfLength(std::size_t length) {
    if (pos >= size) return {};
    std::string out(std::min<std::uint64_t>(length, size - pos), '\0');
    ssize_t n;
    do {
        n = ::pread(fd, out.data(), out.size(), static_cast<off_t>(pos));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        pos = size;  // the file shrank or cannot be read: nothing more comes
        return {};
    }
    out.resize(static_cast<std::size_t>(n));
    pos += static_cast<std::uint64_t>(n);
    return out;
}

namespace {

// The threads that run the sources' blocking reads: a task never waits behind another (a thread
// is added whenever every thread is busy), and a thread idle for half a minute ends.
kit::ThreadPool& sourceWorkers() {
    return kit::ThreadPool::shared(
        {.name = "qv-source", .threads = 0, .elastic = true, .idleTimeout = std::chrono::seconds(30)});
}

}  // namespace

HTTPSourceResponse::HTTPSourceResponse(std::weak_ptr<HTTPConnection> connection, Options options)
    : connection(std::move(connection)), opts(options) {
    opts.chunkSize = std::max<std::size_t>(opts.chunkSize, 4096);
    opts.readAhead = std::max(opts.readAhead, opts.chunkSize);
}

HTTPSourceResponse::HTTPSourceResponse(std::shared_ptr<HTTPSource> source, std::weak_ptr<HTTPConnection> connection,
                                       HTTPHeaderFields headers, std::size_t chunkSize)
    : HTTPSourceResponse(std::move(connection), Options{chunkSize, 0}) {
    this->source = std::move(source);
    this->headers = std::move(headers);
    knownSize = this->source->size();
}

std::shared_ptr<HTTPSourceResponse> HTTPSourceResponse::opening(std::function<Opened()> open,
                                                                std::weak_ptr<HTTPConnection> connection,
                                                                Options options) {
    std::shared_ptr<HTTPSourceResponse> r(new HTTPSourceResponse(std::move(connection), options));
    r->opened = false;
    sourceWorkers().post([self = r, open = std::move(open)] {
        Opened o;
        try {
            o = open();
        } catch (const std::exception&) {
            o = Opened{nullptr, 500, {}};
        }
        std::optional<std::uint64_t> size;
        if (o.source) size = o.source->size();
        {
            std::lock_guard lock(self->m);
            self->source = std::move(o.source);
            self->code = self->source ? o.status : (o.status == 200 ? 502 : o.status);
            self->headers = std::move(o.headers);
            self->knownSize = self->source ? size : std::optional<std::uint64_t>(0);
            self->opened = true;
        }
        self->wakeConnection(false);
    });
    return r;
}

HTTPSourceResponse::~HTTPSourceResponse() = default;

bool HTTPSourceResponse::headerReady() {
    std::lock_guard lock(m);
    return opened;
}

int HTTPSourceResponse::status() {
    std::lock_guard lock(m);
    return code;
}

HTTPHeaderFields HTTPSourceResponse::httpHeaders() {
    std::lock_guard lock(m);
    return headers;
}

bool HTTPSourceResponse::isChunked() {
    std::lock_guard lock(m);
    return source && !knownSize;
}

std::uint64_t HTTPSourceResponse::contentLength() {
    std::lock_guard lock(m);
    return knownSize.value_or(0);
}

std::uint64_t HTTPSourceResponse::offset() {
    std::lock_guard lock(m);
    return pos;
}

void HTTPSourceResponse::setOffset(std::uint64_t offset) {
    std::lock_guard lock(m);
    pos = offset;
    if (readyOffset != offset) {  // a jump: what was read ahead is of no use
        ready.clear();
        readyBytes = 0;
        readyOffset = offset;
        ++generation;
    }
}

void HTTPSourceResponse::willSendRange(std::uint64_t first, std::uint64_t length) {
    std::lock_guard lock(m);
    sendEnd = first + length;
}

std::optional<std::uint64_t> HTTPSourceResponse::readEnd() const {
    if (sendEnd && knownSize) return std::min(*sendEnd, *knownSize);
    return sendEnd ? sendEnd : knownSize;
}

bool HTTPSourceResponse::isDone() {
    std::lock_guard lock(m);
    if (failed || closed || !source) return true;
    if (knownSize) return pos >= *knownSize;
    return ended && readyBytes == 0;
}

std::string HTTPSourceResponse::readDataOfLength(std::size_t length) {
    std::lock_guard lock(m);
    if (failed || closed || !source || (knownSize && pos >= *knownSize)) return {};
    if (readyOffset != pos) {
        ready.clear();
        readyBytes = 0;
        readyOffset = pos;
        ++generation;
    }
    std::string out;
    while (out.size() < length && !ready.empty()) {
        auto& front = ready.front();
        if (out.empty() && front.size() <= length) {
            out.swap(front);
        } else {
            auto n = std::min(length - out.size(), front.size());
            out.append(front, 0, n);
            front.erase(0, n);
        }
        if (front.empty()) ready.pop_front();
    }
    pos += out.size();
    readyOffset = pos;
    readyBytes -= out.size();
    if (out.empty()) starving = true;  // the connection now waits for a wake-up
    // Reading resumes once half the read-ahead is taken, so that it runs in bursts.
    if (!reading && (out.empty() || readyBytes <= opts.readAhead / 2)) startPump();
    return out;
}

void HTTPSourceResponse::startPump() {
    if (closed || failed || ended) return;
    auto next = readyOffset + readyBytes;
    if (auto end = readEnd(); end && next >= *end) return;
    if (readyBytes >= opts.readAhead) return;
    reading = true;
    sourceWorkers().post([self = shared_from_this()] { self->pump(); });
}

// Reads chunk after chunk until the read-ahead is full, waking the connection after each.
void HTTPSourceResponse::pump() {
    std::unique_lock lock(m);
    for (;;) {
        auto next = readyOffset + readyBytes;
        auto end = readEnd();
        if (closed || failed || ended || (end && next >= *end) || readyBytes >= opts.readAhead) {
            reading = false;
            return;
        }
        auto gen = generation;
        auto want = opts.chunkSize;
        if (end) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *end - next));
        auto src = source;
        lock.unlock();

        std::string buf(want, '\0');
        std::error_code ec;
        std::size_t got = 0;
        while (got < want && !ec) {
            {
                std::lock_guard check(m);
                if (closed || generation != gen) break;
            }
            auto n = src->readAt(next + got, std::as_writable_bytes(std::span(buf.data() + got, want - got)), ec);
            if (n == 0) break;
            got += n;
        }
        buf.resize(got);

        lock.lock();
        if (closed) {
            reading = false;
            return;
        }
        if (generation != gen) continue;  // the connection jumped meanwhile: read at the new place
        bool fail = false;
        if (got == 0) {
            if (knownSize || ec) fail = failed = true;  // an error, or the end before the announced size
            else ended = true;
        } else {
            ready.push_back(std::move(buf));
            readyBytes += got;
        }
        if (fail || ended) reading = false;
        // Only a connection that found nothing needs waking; one that is busy sending comes back
        // for more by itself.
        bool wake = fail || starving;
        starving = false;
        lock.unlock();
        if (wake) wakeConnection(fail);
        if (fail || ended) return;
        lock.lock();
    }
}

void HTTPSourceResponse::wakeConnection(bool fail) {
    auto conn = connection.lock();
    if (!conn) return;
    if (fail) conn->die();
    else conn->responseHasAvailableData();
}

void HTTPSourceResponse::connectionDidClose() {
    std::shared_ptr<HTTPSource> src;
    {
        std::lock_guard lock(m);
        if (closed) return;
        closed = true;
        ready.clear();
        readyBytes = 0;
        src = source;
    }
    if (src) src->cancel();
}

}  // namespace kit::net
