#include "kit/net/NetBIOSNodeStatus.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kit/foundation/DescriptorWatch.h"
#include "kit/foundation/Text.h"

namespace kit::net {

struct NetBIOSNodeStatus::State {
    int fd = -1;
    Completion completion;
    std::unique_ptr<DescriptorWatch> watch;
    ~State() {
        watch.reset();
        if (fd >= 0) ::close(fd);
    }
};

std::string NetBIOSNodeStatus::request() {
    std::string r;
    auto u16 = [&](unsigned v) {
        r += static_cast<char>((v >> 8) & 0xFF);
        r += static_cast<char>(v & 0xFF);
    };
    u16(0x0000);  // transaction id
    u16(0x0010);  // query, broadcast bit
    u16(1);       // one question
    u16(0);
    u16(0);
    u16(0);
    r += static_cast<char>(0x20);
    // "*" and fifteen zero bytes, each half-byte as a letter from "A": "CK" then thirty "A".
    r += "CK";
    r += std::string(30, 'A');
    r += '\0';
    u16(0x0021);  // NBSTAT
    u16(0x0001);  // IN
    return r;
}

std::optional<std::string> NetBIOSNodeStatus::firstName(const std::string& reply) {
    constexpr std::size_t kOffset = 57;
    if (reply.size() < kOffset + 16) return std::nullopt;
    std::string name = reply.substr(kOffset, 15);
    unsigned char suffix = static_cast<unsigned char>(reply[kOffset + 15]);
    if (suffix >= 0x21 && suffix < 0x7F) name += static_cast<char>(suffix);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    if (name.empty() || !text::isValidUTF8(name)) return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20) return std::nullopt;
    return name;
}

NetBIOSNodeStatus::~NetBIOSNodeStatus() = default;

std::unique_ptr<NetBIOSNodeStatus> NetBIOSNodeStatus::send(const std::string& address, Completion completion,
                                                           std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return nullptr;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    auto query = std::unique_ptr<NetBIOSNodeStatus>(new NetBIOSNodeStatus());
    query->state = std::make_shared<State>();
    query->state->fd = fd;
    query->state->completion = std::move(completion);
    auto msg = request();
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(msg.size()))
        return query;  // no reply will come
    std::weak_ptr<State> weak = query->state;
    query->state->watch = std::make_unique<DescriptorWatch>(fd, DescriptorWatch::Readable, [weak](unsigned) {
        auto s = weak.lock();
        if (!s) return false;
        std::string buf(200, '\0');
        auto n = ::recv(s->fd, buf.data(), buf.size(), 0);
        if (n < 0) return false;  // refused (nothing listens): no reply
        // The reply is read from a zero-filled buffer of 200 bytes.
        auto done = std::move(s->completion);
        if (done) done(firstName(buf));
        return false;
    });
    return query;
}

}  // namespace kit::net
