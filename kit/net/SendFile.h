#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>

namespace kit::net {

// Sends `length` bytes of the file `fd` from `offset` to a connected socket with sendfile,
// waiting for the socket whenever it is full; after every 32 MiB it lets the socket's other
// handlers run. `progress` is called after each piece went out, `done` once with the outcome
// (a file that ends early is an error). Both run on the socket's executor; `done` keeps whatever
// it captures alive until the end, the socket included.
void asyncSendFile(boost::asio::ip::tcp::socket& socket, int fd, std::uint64_t offset, std::uint64_t length,
                   std::function<void(boost::system::error_code)> done, std::function<void()> progress = {});

}  // namespace kit::net
