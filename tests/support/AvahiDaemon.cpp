#include "tests/support/AvahiDaemon.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace qvtest {

namespace {

using Clock = std::chrono::steady_clock;

// Starts argv with stdout and stderr into `logPath` (or a pipe when readFd is given).
int spawn(const std::vector<std::string>& args, const std::string& logPath, int* readFd = nullptr) {
    // With readFd, both outputs go to a pipe read by the caller instead of the log.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (readFd) {
        if (pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (readFd) {
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return -1;
        }
        *readFd = fds[0];
    }
    return rc == 0 ? pid : -1;
}

void stop(int& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool alive(int pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// Waits up to `seconds` for `text` to appear in the file.
bool waitForText(const std::string& path, const std::string& text, double seconds, int pid) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (readFile(path).find(text) != std::string::npos) return true;
        if (!alive(pid)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Reads lines from fd until one holds `text` (or the time runs out).
bool waitForLine(int fd, const std::string& text, double seconds) {
    std::string seen;
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, std::size_t(n));
        if (seen.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

AvahiDaemon::AvahiDaemon(bool secondInterface) {
    if (const char* b = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        hadPreviousBus = true;
        previousBus = b;
    }
    if (geteuid() != 0) {
        problem = "a private avahi-daemon needs root (network namespace and its own /run)";
        return;
    }
    // libdbus reads the system bus address once per process: every daemon of this process listens
    // on the same path, so a later test of the same program reaches its own daemon too.
    const char* tmp = std::getenv("TMPDIR");
    std::string busPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvtest-dbus-" + std::to_string(getpid());
    unlink(busPath.c_str());
    bus = "unix:path=" + busPath;
    busSocket = busPath;
    writeFile(dir / "bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n  <type>system</type>\n  <listen>" + bus + "</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
              "    <allow send_destination=\"*\"/>\n    <allow receive_sender=\"*\"/>\n  </policy>\n"
              "</busconfig>\n");
    writeFile(dir / "avahi-daemon.conf",
              "[server]\nhost-name=qvtest\ndomain-name=local\nuse-ipv4=yes\nuse-ipv6=no\nenable-dbus=yes\n"
              "ratelimit-interval-usec=1000000\nratelimit-burst=1000\n"
              "[wide-area]\nenable-wide-area=no\n"
              "[publish]\npublish-hinfo=no\npublish-workstation=no\npublish-addresses=yes\n"
              "[reflector]\nenable-reflector=no\n[rlimits]\n");
    dbusPid = spawn({"dbus-daemon", "--config-file=" + (dir / "bus.conf"), "--nofork", "--nopidfile"}, dir / "dbus.log");
    auto end = Clock::now() + std::chrono::seconds(10);
    struct stat st{};
    while (Clock::now() < end && stat(busPath.c_str(), &st) != 0 && alive(dbusPid))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stat(busPath.c_str(), &st) != 0) {
        problem = "dbus-daemon did not start (package dbus): " + readFile(dir / "dbus.log");
        return;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);

    // The daemon's own network namespace (only lo, plus a veth pair when asked) and its own /run.
    std::string net = "ip link set lo up";
    if (secondInterface)
        net += " && ip link add v0 type veth peer name v1 && ip link set v0 up && ip link set v1 up"
               " && ip addr add " + std::string(kSecondAddress) + "/24 dev v0";
    std::string script = net +
                         " && mount -t tmpfs tmpfs /run && mkdir -p /run/avahi-daemon"
                         " && exec avahi-daemon -f '" + (dir / "avahi-daemon.conf") +
                         "' --no-drop-root --no-chroot --no-rlimits --no-proc-title";
    avahiPid = spawn({"unshare", "--net", "--mount", "sh", "-c", script}, dir / "avahi.log");
    if (!waitForText(dir / "avahi.log", "Server startup complete", 10, avahiPid)) {
        problem = "avahi-daemon did not start (packages avahi-daemon, util-linux, iproute2): " + log();
        return;
    }
}

AvahiDaemon::~AvahiDaemon() {
    stop(avahiPid);
    stop(dbusPid);
    if (!busSocket.empty()) unlink(busSocket.c_str());
    if (hadPreviousBus)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", previousBus.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

std::string AvahiDaemon::log() const { return readFile(dir / "avahi.log"); }

std::unique_ptr<AvahiDaemon::Publication> AvahiDaemon::publish(const std::string& name, const std::string& type,
                                                                int port, const std::vector<std::string>& txt) {
    auto p = std::make_unique<Publication>();
    if (!problem.empty()) return p;
    std::vector<std::string> args{"avahi-publish", "-s", name, type, std::to_string(port)};
    args.insert(args.end(), txt.begin(), txt.end());
    int fd = -1;
    int pid = spawn(args, dir / "publish.log", &fd);
    if (pid <= 0) return p;
    bool ok = waitForLine(fd, "Established under name", 10);
    close(fd);
    if (!ok) {
        stop(pid);
        return p;
    }
    p->pid = pid;
    return p;
}

AvahiDaemon::Publication::~Publication() { unpublish(); }

void AvahiDaemon::Publication::unpublish() { stop(pid); }

}  // namespace qvtest
