#pragma once
// Internals of the libcurl adapters (HTTPRemoteFiles, FTPRemoteFiles); not for use elsewhere.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <span>
#include <string>

#include "kit/net/HTTPRemoteFiles.h"
#include "kit/net/RemoteFile.h"

namespace kit::net::detail {

// The agent every request of the app's HTTP client carries unless it sets one of its own.
inline constexpr const char* kDefaultUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6; rv:8.0.1) Gecko/20100101 Firefox/8.0.1";

void curlGlobalInit();
// A fresh easy handle (libcurl set up first); nothing, with the error, when none can be made.
CURL* newEasyHandle(RemoteError& error);

// One libcurl transfer that the caller pulls: nothing moves unless read() or finish() drive it,
// so a reader that stops reading holds the source back (the socket's buffers fill) instead of
// piling up its data, and no thread of ours runs for it in between. Cancel from any thread.
class CurlTransfer {
public:
    struct Timeouts {
        std::chrono::milliseconds connect{15000};
        std::chrono::milliseconds stall{30000};  // no byte while we wait for one
    };

    // Takes a configured easy handle (URL, options); the transfer starts at the first drive.
    CurlTransfer(CURL* easy, Timeouts timeouts);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* easy() const { return handle; }

    // Drives until body bytes are buffered or the transfer has ended; false with the error when
    // it failed before any byte.
    bool start(RemoteError& error);
    // The next bytes of the body; 0 at its end or on an error.
    std::size_t read(std::span<std::byte> into, RemoteError& error);
    // Drives to the end, collecting the body (at most maxBytes; more is an error).
    std::optional<std::string> readAll(std::size_t maxBytes, RemoteError& error);
    // Ends the transfer where it is.
    void cancel();
    bool cancelled() const { return cancelFlag.load(); }

    // From the response headers (HTTP): the last status line's code and the named field's value.
    long responseCode() const;
    std::optional<std::string> header(std::string_view lowerName) const;
    // An HTTP range from `offset` was asked: when the server answers 200 with the whole body
    // instead, its first `offset` bytes are skipped so that read() still starts at the offset.
    void skipWhenWhole(std::uint64_t offset) { rangeStart = offset; }
    // Ends the transfer as soon as this many body bytes have come (a probe that needs the headers).
    void stopAfter(std::uint64_t n) { stopAt = n; }
    bool ended() const { return done; }
    std::size_t available() const { return bufferedBytes; }

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    bool drive(RemoteError& error);  // one round: perform, then wait for the socket
    RemoteError errorOf(CURLcode code) const;

    CURL* handle;
    CURLM* multi;
    Timeouts limits;
    std::atomic<bool> cancelFlag{false};
    std::vector<char> buffer;       // one buffer for the whole transfer: bytes [head, head + bufferedBytes)
    std::size_t head = 0;
    std::size_t bufferedBytes = 0;
    char* target = nullptr;  // the span a read() is waiting to fill, while it waits
    std::size_t targetSize = 0, targetFilled = 0;
    bool paused = false;
    bool done = false;
    bool stopped = false;
    CURLcode result = CURLE_OK;
    std::uint64_t toDiscard = 0;
    std::uint64_t rangeStart = 0;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> stopAt;
    std::string headerBlock;  // the header fields of the last response
    long lastStatus = 0;
    std::chrono::steady_clock::time_point lastProgress;
};

}  // namespace kit::net::detail

namespace kit::net {

// The transfers a file system has under way, so that its cancel() reaches them from any thread.
class CurlTransferSet {
public:
    void add(detail::CurlTransfer* t);
    void remove(detail::CurlTransfer* t);
    void cancelAll();

    // Registers a transfer for the length of a scope.
    struct Guard {
        Guard(CurlTransferSet& set, detail::CurlTransfer& t) : set(set), t(&t) { set.add(&t); }
        ~Guard() { set.remove(t); }
        CurlTransferSet& set;
        detail::CurlTransfer* t;
    };

private:
    std::mutex m;
    std::vector<detail::CurlTransfer*> live;
};

}  // namespace kit::net

namespace kit::net::detail {

// One request: the header or command list it uses lives as long as its transfer.
struct CurlRequest {
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list{nullptr, curl_slist_free_all};
    std::unique_ptr<CurlTransfer> transfer;
};

// A remote file read through one transfer at a time: reads go on sequentially; a seek ends the
// transfer and begins a new one at the new offset. Subclasses begin the transfer (and learn the
// size and type from its answer).
class CurlReader : public RemoteReader {
public:
    std::optional<std::uint64_t> size() const override { return total; }
    std::string contentType() const override { return type; }
    std::uint64_t position() const override { return pos; }
    std::size_t read(std::span<std::byte> into, RemoteError& error) override;
    bool seek(std::uint64_t offset, RemoteError& error) override;
    void cancel() override;

    // Starts the transfer from `offset` (up to `limit` when one is set).
    virtual bool begin(std::uint64_t offset, RemoteError& error) = 0;
    // The first transfer ends before this byte; reads past it start a new one to the file's end.
    void limitTo(std::uint64_t end) { limit = end; }

protected:
    // Makes `r` the current transfer, at `offset`; false (Cancelled) after cancel().
    bool install(std::unique_ptr<CurlRequest> r, std::uint64_t offset, RemoteError& error);
    // The current transfer turned out to begin at `offset` (a whole file where a range was asked).
    void beginsAt(std::uint64_t offset) { pos = offset; }
    CurlTransfer& transfer() { return *request->transfer; }
    std::optional<std::uint64_t> total;
    std::string type;
    bool atEnd = false;
    std::optional<std::uint64_t> limit;

private:
    std::mutex m;  // guards request (replaced by seek) against cancel from another thread
    std::unique_ptr<CurlRequest> request;
    bool cancelled = false;
    std::uint64_t pos = 0;
};

// A RemoteError from a protocol status ("404 Not Found", "550 ...").
RemoteError errorForStatus(long status, const std::string& what);

// An HTTP request for an http or https URL with the options' headers, login and certificate
// rules (and `range`, "first-last", when not empty); nothing, with the error, for another URL.
std::unique_ptr<CurlRequest> makeHTTPRequest(const std::string& url, const HTTPRemoteFiles::Options& opts,
                                             const std::string& range, RemoteError& error);
bool hasLineBreak(std::string_view s);

}  // namespace kit::net::detail
