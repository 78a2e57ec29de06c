#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class FtpConnection;

// One block of outgoing data: bytes (a listing) or a stretch of an open file.
struct FtpOutgoing {
    std::string bytes;
    std::shared_ptr<int> file;  // the descriptor, closed when the last holder goes
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// One data connection of an FTP session: writes what the session queued, reads what the client
// uploads, and reports both back to the session. It lives on the session's strand.
class FtpDataConnection : public std::enable_shared_from_this<FtpDataConnection> {
public:
    FtpDataConnection(boost::asio::ip::tcp::socket socket, std::weak_ptr<FtpConnection> session);
    ~FtpDataConnection();

    void start(std::deque<FtpOutgoing> queued);
    void writeData(FtpOutgoing block);
    void writeQueuedData(std::deque<FtpOutgoing> blocks);
    void closeConnection();
    bool isOpen() const { return open; }

private:
    void writeNext();
    void readMore();
    boost::asio::ip::tcp::socket dataSocket;
    std::weak_ptr<FtpConnection> ftpConnection;
    std::deque<FtpOutgoing> pending;
    std::string receivedData;
    bool writing = false;
    bool open = true;
};
