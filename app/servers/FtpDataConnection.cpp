#include "app/servers/FtpDataConnection.h"

#include <boost/asio/write.hpp>

#include "app/servers/FtpConnection.h"
#include "kit/net/SendFile.h"

namespace asio = boost::asio;

FtpDataConnection::FtpDataConnection(asio::ip::tcp::socket socket, std::weak_ptr<FtpConnection> session)
    : dataSocket(std::move(socket)), ftpConnection(std::move(session)) {
    boost::system::error_code ec;
    dataSocket.set_option(asio::ip::tcp::no_delay(true), ec);
}

FtpDataConnection::~FtpDataConnection() {
    boost::system::error_code ec;
    dataSocket.close(ec);
}

void FtpDataConnection::start(std::deque<FtpOutgoing> queued) {
    receivedData.resize(65536);
    readMore();
    writeQueuedData(std::move(queued));
}

void FtpDataConnection::writeQueuedData(std::deque<FtpOutgoing> blocks) {
    for (auto& b : blocks) writeData(std::move(b));
}

void FtpDataConnection::writeData(FtpOutgoing block) {
    pending.push_back(std::move(block));
    if (!writing) writeNext();
}

void FtpDataConnection::writeNext() {
    if (!open || pending.empty()) return;
    writing = true;
    auto block = std::move(pending.front());
    pending.pop_front();
    auto done = [self = shared_from_this()](boost::system::error_code ec) {
        self->writing = false;
        if (!self->open) return;
        auto session = self->ftpConnection.lock();
        if (ec) {
            self->closeConnection();
            if (session) session->didFinishReading();
            return;
        }
        if (session) session->didReceiveDataWritten();
        self->writeNext();
    };
    if (block.file) {
        kit::net::asyncSendFile(dataSocket, *block.file, block.offset, block.length,
                                [done, keep = block.file](boost::system::error_code ec) { done(ec); });
    } else {
        auto bytes = std::make_shared<std::string>(std::move(block.bytes));
        asio::async_write(dataSocket, asio::buffer(*bytes),
                          [done, bytes](boost::system::error_code ec, std::size_t) { done(ec); });
    }
}

void FtpDataConnection::readMore() {
    dataSocket.async_read_some(asio::buffer(receivedData), [self = shared_from_this()](boost::system::error_code ec,
                                                                                       std::size_t n) {
        if (!self->open) return;
        auto session = self->ftpConnection.lock();
        if (ec) {  // the client closed its side (the end of an upload) or the connection broke
            self->closeConnection();
            if (session) session->didFinishReading();
            return;
        }
        if (session) session->didReceiveDataRead(std::string_view(self->receivedData.data(), n));
        self->readMore();
    });
}

void FtpDataConnection::closeConnection() {
    if (!open) return;
    open = false;
    boost::system::error_code ec;
    dataSocket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    dataSocket.close(ec);
}
