#include "kit/net/TCPConnectProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "kit/foundation/DescriptorWatch.h"

namespace kit::net {

struct TCPConnectProbe::State {
    int fd = -1;
    std::unique_ptr<DescriptorWatch> watch;
    Completion completion;

    void close() {
        watch.reset();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~State() { close(); }
};

std::unique_ptr<TCPConnectProbe> TCPConnectProbe::start(const std::string& ipv4Address, std::uint16_t port,
                                                        Completion completion) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, ipv4Address.c_str(), &sa.sin_addr) != 1) return nullptr;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return nullptr;
    std::unique_ptr<TCPConnectProbe> probe(new TCPConnectProbe());
    probe->state = std::make_shared<State>();
    auto& s = *probe->state;
    s.fd = fd;
    s.completion = std::move(completion);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        // Refused at once (or unreachable): nothing to wait for, and nothing to tell.
        s.close();
        return probe;
    }
    std::weak_ptr<State> weak = probe->state;
    s.watch = std::make_unique<DescriptorWatch>(fd, DescriptorWatch::Writable, [weak](unsigned) {
        auto st = weak.lock();
        if (!st || st->fd < 0) return false;
        int error = 0;
        socklen_t length = sizeof error;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        bool connected = ::getsockopt(st->fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                         ::getpeername(st->fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
        auto done = std::move(st->completion);
        st->close();
        if (done) done(connected);
        return false;
    });
    return probe;
}

TCPConnectProbe::~TCPConnectProbe() = default;

bool TCPConnectProbe::isOpen() const { return state && state->fd >= 0; }

}  // namespace kit::net
