#include "kit/net/HTTPResponse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cerrno>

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
// Blocking reads of every HTTPSourceResponse run here; it lives as long as the process.
boost::asio::thread_pool& sourcePool() {
    static auto* pool = new boost::asio::thread_pool(8);
    return *pool;
}
}  // namespace

HTTPSourceResponse::HTTPSourceResponse(std::shared_ptr<HTTPSource> source, std::weak_ptr<HTTPConnection> connection,
                                       HTTPHeaderFields headers, std::size_t chunkSize)
    : source(std::move(source)), connection(std::move(connection)), headers(std::move(headers)),
      chunkSize(std::max<std::size_t>(chunkSize, 4096)) {
    knownSize = this->source->size();
}

HTTPSourceResponse::~HTTPSourceResponse() = default;

std::uint64_t HTTPSourceResponse::contentLength() { return knownSize.value_or(0); }

std::uint64_t HTTPSourceResponse::offset() {
    std::lock_guard lock(m);
    return pos;
}

void HTTPSourceResponse::setOffset(std::uint64_t offset) {
    std::lock_guard lock(m);
    if (offset == pos) return;
    pos = offset;
    if (chunkOffset != offset) {
        chunk.clear();
        ++generation;
    }
}

bool HTTPSourceResponse::isDone() {
    std::lock_guard lock(m);
    return failed || closed || pos >= contentLength();
}

std::string HTTPSourceResponse::readDataOfLength(std::size_t length) {
    std::lock_guard lock(m);
    if (failed || closed || pos >= contentLength()) return {};
    if (!chunk.empty() && chunkOffset == pos) {
        std::string out;
        if (chunk.size() <= length) {
            out.swap(chunk);
        } else {
            out = chunk.substr(0, length);
            chunk.erase(0, length);
        }
        pos += out.size();
        chunkOffset = pos;
        if (chunk.empty() && !reading && pos < contentLength()) startRead(pos, chunkSize);  // read ahead
        return out;
    }
    if (!reading) startRead(pos, std::max(length, chunkSize));
    return {};
}

void HTTPSourceResponse::startRead(std::uint64_t at, std::size_t length) {
    if (at >= contentLength()) return;
    reading = true;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, contentLength() - at));
    auto gen = generation;
    boost::asio::post(sourcePool(), [self = shared_from_this(), at, want, gen] {
        std::string buf(want, '\0');
        std::error_code ec;
        std::size_t got = 0;
        while (got < want && !ec) {
            {
                std::lock_guard lock(self->m);
                if (self->closed || self->generation != gen) break;
            }
            auto n = self->source->readAt(at + got, std::as_writable_bytes(std::span(buf.data() + got, want - got)), ec);
            if (n == 0) break;
            got += n;
        }
        buf.resize(got);
        std::shared_ptr<HTTPConnection> conn;
        bool fail = false;
        {
            std::lock_guard lock(self->m);
            self->reading = false;
            if (self->closed) return;
            if (self->generation == gen) {
                if (got == 0 && want > 0) {
                    self->failed = true;  // an error, or the source ended before its announced size
                    fail = true;
                } else {
                    self->chunk = std::move(buf);
                    self->chunkOffset = at;
                }
            } else if (self->chunk.empty() && self->pos < self->contentLength()) {
                self->startRead(self->pos, self->chunkSize);  // the offset moved meanwhile
            }
            conn = self->connection.lock();
        }
        if (!conn) return;
        if (fail) conn->die();
        else conn->responseHasAvailableData();
    });
}

void HTTPSourceResponse::connectionDidClose() {
    {
        std::lock_guard lock(m);
        if (closed) return;
        closed = true;
        chunk.clear();
    }
    source->cancel();
}

}  // namespace kit::net
