#include "kit/net/ConnectProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "kit/foundation/Descriptor.h"
#include "kit/foundation/DescriptorWatch.h"

namespace kit::net {

struct ConnectProbe::State {
    Descriptor socket;
    std::unique_ptr<DescriptorWatch> watch;
    Callback callback;
};

std::unique_ptr<ConnectProbe> ConnectProbe::start(const std::string& address, std::uint16_t port, Callback callback) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return nullptr;
    Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd) return nullptr;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) return nullptr;

    std::unique_ptr<ConnectProbe> probe(new ConnectProbe);
    probe->host = address;
    probe->state = std::make_shared<State>();
    auto* state = probe->state.get();
    state->socket = std::move(fd);
    state->callback = std::move(callback);
    // The watch belongs to the state, so the state lives while its callback runs.
    state->watch = std::make_unique<DescriptorWatch>(state->socket.get(), DescriptorWatch::Writable, [state](unsigned) {
        int error = 0;
        socklen_t length = sizeof error;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        bool connected = ::getsockopt(state->socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
                         ::getpeername(state->socket.get(), reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
        state->socket.reset();
        auto report = std::move(state->callback);
        state->callback = nullptr;
        // The report may destroy the probe: nothing of it is touched afterwards.
        if (report) report(connected);
        return false;
    });
    return probe;
}

ConnectProbe::~ConnectProbe() {
    if (!state) return;
    state->callback = nullptr;
    state->watch.reset();
    state->socket.reset();
}

bool ConnectProbe::isFinished() const { return !state || !state->socket; }

}  // namespace kit::net
