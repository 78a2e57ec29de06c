#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "kit/foundation/FileManager.h"
#include "kit/foundation/Value.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

extern char** environ;

// These tests run the built program.
namespace {

using Clock = std::chrono::steady_clock;


std::string relayAnswer(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Whether the process listens on 127.0.0.1:port (its own socket, not another program's).
bool listensOnLoopback(pid_t pid, int port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::set<std::string> inodes;
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // the heading
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> localAddress >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (localAddress == local && state == "0A") inodes.insert(inode);  // 0A: listening
    }
    std::error_code ec;
    for (auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        auto target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9))) return true;
    }
    return false;
}

// The program, headless on lo, its relay on a port that was free a moment ago rather than 12346,
// so that other runs on this machine do not meet it.
struct Program {
    pid_t pid = -1;
    int relayPort = qvtest::freeLoopbackPort();
    explicit Program(const std::string& home, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {QV_PROGRAM, "--home", home, "--interface", "lo", "--headless",
                                          "--relay-port", std::to_string(relayPort)};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid, QV_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
    }
    // The exit status, or -1 when it did not end in time (it is then killed).
    int stop(int signal, double seconds) {
        ::kill(pid, signal);
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < until) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

bool waitFor(const std::function<bool()>& done, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace

TEST(Program, StartsListensAndStopsCleanlyOnEitherSignal) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        qvtest::TempDir home;
        auto started = Clock::now();
        Program program(home.path());
        // The relay comes 0.5 s after the launch (DeferredStart tests the exact half-second); the
        // launch takes a few hundred milliseconds more, most of it the media engine's start, and a
        // loaded machine or the sanitizers add to it, so the wait here is generous.
        ASSERT_TRUE(waitFor([&] { return listensOnLoopback(program.pid, program.relayPort); }, 20))
            << "the relay never listened on " << program.relayPort;
        RecordProperty("secondsToListen", std::to_string(std::chrono::duration<double>(Clock::now() - started).count()));

        auto store = kit::Value::readFile(home / "Documents/_Configure_/.Password.plist");
        ASSERT_TRUE(store);
        EXPECT_EQ(*store, kit::Value::dictionary({{"Default", "Default"}}));
        EXPECT_TRUE(kit::FileManager::fileExists(home / "Library/Private Documents"));
        EXPECT_TRUE(kit::FileManager::fileExists(home / "Library/Caches/PrivateData"));
        EXPECT_TRUE(waitFor([&] { return kit::FileManager::fileExists(home / "Library/Preferences/org.quorivista.player.plist"); }, 5));

        // A request the relay has no source for is answered, not dropped.
        EXPECT_EQ(relayAnswer(program.relayPort, "GET /readfile?protocol=none&src=x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                      .substr(0, 12),
                  "HTTP/1.1 404");

        pid_t pid = program.pid;
        EXPECT_EQ(program.stop(signal, 10), 0);
        EXPECT_FALSE(listensOnLoopback(pid, program.relayPort));
        auto settings = kit::Value::readFile(home / "Library/Preferences/org.quorivista.player.plist");
        ASSERT_TRUE(settings);
        EXPECT_EQ((*settings)["isEncrypted"], kit::Value("YES"));
        EXPECT_EQ((*settings)["Background Audio"], kit::Value("YES"));
        EXPECT_EQ((*settings)["HostIPAddress"], kit::Value("127.0.0"));
    }
}

TEST(Program, DocumentGivenOnTheCommandLineIsImported) {
    qvtest::TempDir home, outside;
    qvtest::writeFile(outside / "from elsewhere.mp4", "x");
    Program program(home.path(), {outside / "from elsewhere.mp4"});
    EXPECT_TRUE(waitFor([&] { return kit::FileManager::fileExists(home / "Library/Private Documents/Inbox/from elsewhere.mp4"); }, 10));
    EXPECT_EQ(program.stop(SIGTERM, 10), 0);
}

TEST(Program, RefusesUnknownArguments) {
    for (auto args : {std::vector<std::string>{"--device", "watch"}, {"--bogus"}, {"--home"}, {"-x"}, {"--relay-port"},
                      {"--relay-port", "0"}, {"--relay-port", "65536"}, {"--relay-port", "80x"}}) {
        std::vector<std::string> all = {QV_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        ASSERT_EQ(::posix_spawn(&pid, QV_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << args[0] << " " << args.back();
    }
}
