#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "kit/foundation/Descriptor.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/ConnectProbe.h"
#include "tests/support/Peers.h"

namespace {

// Counted once the main loop (which holds a descriptor of its own) exists.
std::size_t openDescriptors() {
    kit::RunLoop::main().runPending();
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A listener on 127.0.0.1 at a port the system picks.
struct Listener {
    kit::Descriptor fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port = 0;
    Listener() {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        socklen_t len = sizeof sa;
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd.get(), 4) == 0 &&
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port = ntohs(sa.sin_port);
    }
};

}  // namespace

TEST(ConnectProbe, TellsWhetherTheHostAcceptedAndClosesItsSocket) {
    Listener open;
    ASSERT_NE(open.port, 0);
    auto closedPort = static_cast<std::uint16_t>(qvtest::freeLoopbackPort());
    auto before = openDescriptors();
    struct Case {
        std::uint16_t port;
        bool accepted;
    };
    for (auto c : {Case{open.port, true}, Case{closedPort, false}}) {
        SCOPED_TRACE(c.port);
        std::optional<bool> answer;
        int answers = 0;
        auto probe = kit::net::ConnectProbe::start("127.0.0.1", c.port, [&](bool connected) {
            answer = connected;
            ++answers;
        });
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->address(), "127.0.0.1");
        EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return answer.has_value(); }, 30));
        EXPECT_EQ(answer, c.accepted);
        EXPECT_TRUE(probe->isFinished());
        kit::RunLoop::main().runUntil([] { return false; }, 0.1);
        EXPECT_EQ(answers, 1);
        probe.reset();
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ConnectProbe, AProbeDestroyedEarlyNeverAnswersAndItsOwnerMayDestroyItWhileAnswered) {
    Listener open;
    ASSERT_NE(open.port, 0);
    auto before = openDescriptors();
    bool answered = false;
    auto early = kit::net::ConnectProbe::start("127.0.0.1", open.port, [&](bool) { answered = true; });
    ASSERT_TRUE(early);
    early.reset();
    EXPECT_EQ(openDescriptors(), before);

    // The owner lets the probe go from inside its answer.
    std::unique_ptr<kit::net::ConnectProbe> held;
    bool reported = false;
    held = kit::net::ConnectProbe::start("127.0.0.1", open.port, [&](bool connected) {
        held.reset();
        reported = connected;
    });
    ASSERT_TRUE(held);
    EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return reported; }, 30));
    EXPECT_FALSE(held);
    EXPECT_FALSE(answered);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ConnectProbe, OnlyDottedIPv4AddressesAreProbed) {
    for (auto address : {"", "localhost", "::1", "127.0.0", "127.0.0.1; rm", "300.1.1.1"})
        EXPECT_FALSE(kit::net::ConnectProbe::start(address, 80, [](bool) {})) << address;
}
