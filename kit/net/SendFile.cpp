#include "kit/net/SendFile.h"

#include <sys/sendfile.h>

#include <boost/asio/post.hpp>
#include <cerrno>
#include <memory>

namespace kit::net {

namespace {
struct SendFileOp : std::enable_shared_from_this<SendFileOp> {
    boost::asio::ip::tcp::socket& socket;
    int fd;
    std::uint64_t offset, remaining;
    std::function<void(boost::system::error_code)> done;
    std::function<void()> progress;

    SendFileOp(boost::asio::ip::tcp::socket& s, int f, std::uint64_t o, std::uint64_t n,
               std::function<void(boost::system::error_code)> d, std::function<void()> p)
        : socket(s), fd(f), offset(o), remaining(n), done(std::move(d)), progress(std::move(p)) {}

    void run() {
        boost::system::error_code ec;
        if (!socket.native_non_blocking()) socket.native_non_blocking(true, ec);
        std::uint64_t sent = 0;
        while (remaining > 0) {
            auto off = static_cast<off_t>(offset);
            auto n = ::sendfile(socket.native_handle(), fd, &off,
                                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, 16u << 20)));
            if (n > 0) {
                offset += static_cast<std::uint64_t>(n);
                remaining -= static_cast<std::uint64_t>(n);
                sent += static_cast<std::uint64_t>(n);
                if (progress) progress();
                if (sent >= (32u << 20) && remaining > 0) {
                    boost::asio::post(socket.get_executor(), [self = shared_from_this()] { self->run(); });
                    return;
                }
                continue;
            }
            if (n == 0) return finish(boost::asio::error::eof);  // the file ended early
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                socket.async_wait(boost::asio::ip::tcp::socket::wait_write,
                                  [self = shared_from_this()](boost::system::error_code e) {
                                      if (e) self->finish(e);
                                      else self->run();
                                  });
                return;
            }
            return finish(boost::system::error_code(errno, boost::system::system_category()));
        }
        finish({});
    }
    // Always later, never from inside asyncSendFile: the caller may not expect its handler yet.
    void finish(boost::system::error_code ec) {
        boost::asio::post(socket.get_executor(), [d = std::move(done), ec] { d(ec); });
    }
};
}  // namespace

void asyncSendFile(boost::asio::ip::tcp::socket& socket, int fd, std::uint64_t offset, std::uint64_t length,
                   std::function<void(boost::system::error_code)> done, std::function<void()> progress) {
    std::make_shared<SendFileOp>(socket, fd, offset, length, std::move(done), std::move(progress))->run();
}

}  // namespace kit::net
