#include "tests/support/Peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "kit/foundation/RunLoop.h"
#include "kit/net/UPnPControlPoint.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace qvtest {

// Also notices a server that ended (and then forgets its process id, which is no longer ours).
bool waitForPort(int port, int& pid, double seconds, const std::string& host) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (accepts(host, port)) return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void stopProcess(int& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

bool loopbackAccepts(int port) { return accepts("127.0.0.1", port); }

bool accepts(const std::string& host, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &sa.sin_addr);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

int spawnQuietly(const std::vector<std::string>& args, const std::string& outputFile) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

NginxServer::NginxServer(const std::string& root, const std::string& extra) {
    char templ[] = "/tmp/qv-nginx-XXXXXX";
    if (!::mkdtemp(templ)) {
        why = "no folder for nginx";
        return;
    }
    dir = templ;
    for (int attempt = 0; attempt < 5 && serverPort == 0; ++attempt) {
        int port = freeLoopbackPort();
        std::string conf = std::string(::geteuid() == 0 ? "user root;\n" : "") + "daemon off;\nworker_processes 2;\npid " +
                           dir + "/nginx.pid;\nerror_log " + dir + "/error.log;\nevents { worker_connections 1024; }\n" +
                           "http {\n sendfile on; tcp_nodelay on; access_log off;\n"
                           " client_body_temp_path " + dir + "/body; proxy_temp_path " + dir + "/proxy;\n"
                           " fastcgi_temp_path " + dir + "/fastcgi; uwsgi_temp_path " + dir + "/uwsgi; scgi_temp_path " +
                           dir + "/scgi;\n types { video/mp4 mp4; video/x-matroska mkv; audio/mpeg mp3; text/plain txt; }\n"
                           " default_type application/octet-stream;\n server {\n  listen 127.0.0.1:" +
                           std::to_string(port) + ";\n  root " + root + ";\n" + extra + "\n }\n}\n";
        writeFile(dir + "/nginx.conf", conf);
        pid = spawnQuietly({"nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log"}, dir + "/out.log");
        if (pid < 0) {
            why = "nginx cannot be started (package nginx)";
            return;
        }
        if (waitForPort(port, pid, 20)) {
            serverPort = port;
        } else {
            why = readFile(dir + "/error.log") + readFile(dir + "/out.log");
            stopProcess(pid);
        }
    }
}

NginxServer::~NginxServer() {
    stopProcess(pid);
    if (!dir.empty()) run("rm -rf '" + dir + "'");
}

std::string NginxServer::url(const std::string& escapedPath) const {
    return "http://127.0.0.1:" + std::to_string(serverPort) + escapedPath;
}

VsftpdServer::VsftpdServer(const std::string& root) {
    char templ[] = "/tmp/qv-vsftpd-XXXXXX";
    if (!::mkdtemp(templ)) {
        why = "no folder for vsftpd";
        return;
    }
    dir = templ;
    ::mkdir((dir + "/empty").c_str(), 0755);
    for (int attempt = 0; attempt < 5 && serverPort == 0; ++attempt) {
        int port = freeLoopbackPort();
        writeFile(dir + "/vsftpd.conf",
                  "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
                      "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n"
                      "no_anon_password=YES\nanon_root=" + root +
                      "\nrun_as_launching_user=YES\npasv_enable=YES\npasv_address=127.0.0.1\n"
                      "secure_chroot_dir=" + dir + "/empty\nseccomp_sandbox=NO\nxferlog_enable=NO\n"
                      "max_clients=200\nmax_per_ip=200\n");
        pid = spawnQuietly({"vsftpd", dir + "/vsftpd.conf"}, dir + "/out.log");
        if (pid < 0) {
            why = "vsftpd cannot be started (package vsftpd)";
            return;
        }
        if (waitForPort(port, pid, 20)) {
            serverPort = port;
        } else {
            why = "vsftpd did not start (package vsftpd): " + readFile(dir + "/out.log");
            stopProcess(pid);
        }
    }
}

VsftpdServer::~VsftpdServer() {
    stopProcess(pid);
    if (!dir.empty()) run("rm -rf '" + dir + "'");
}

PyFtpServer::PyFtpServer(const std::string& root, const std::string& user, const std::string& password,
                         int bytesPerSecond, bool anonymous, int wantedPort) {
    // Debian's pyftpdlib belongs to the system's python3, whatever python3 comes first on PATH.
    static const char* script = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
root, user, password, rate, port, anonymous = sys.argv[1:4] + [int(a) for a in sys.argv[4:7]]
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
if anonymous:
    auth.add_anonymous(root)
FTPHandler.authorizer = auth
# A folder holding a file ".listing" is listed with that file's bytes, as they are: canned LIST
# lines of other servers' layouts and encodings.
import os
class Handler(FTPHandler):
    def ftp_LIST(self, path):
        canned = os.path.join(path, ".listing")
        if self.fs.isdir(path) and os.path.isfile(canned):
            with open(canned, "rb") as f:
                self.push_dtp_data(f.read(), isproducer=False, cmd="LIST")
            return path
        return FTPHandler.ftp_LIST(self, path)
if rate:
    ThrottledDTPHandler.read_limit = rate
    ThrottledDTPHandler.write_limit = rate
    Handler.dtp_handler = ThrottledDTPHandler
FTPServer.allow_reuse_address = True
server = FTPServer(("127.0.0.1", port), Handler)
server.max_cons = 256
server.serve_forever()
)";
    for (int attempt = 0; attempt < 5 && serverPort == 0; ++attempt) {
        int port = wantedPort ? wantedPort : freeLoopbackPort();
        pid = spawnQuietly({"/usr/bin/python3", "-c", script, root, user, password, std::to_string(bytesPerSecond),
                            std::to_string(port), anonymous ? "1" : "0"});
        if (pid < 0) {
            why = "python3 cannot be started";
            return;
        }
        if (waitForPort(port, pid, 20)) serverPort = port;
        else stopProcess(pid);
    }
    if (!serverPort) why = "pyftpdlib did not start (package python3-pyftpdlib)";
}

PyFtpServer::~PyFtpServer() { stop(); }

PortPrintingProcess::PortPrintingProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc == 0) {
        pid = child;
        std::string line;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        serverPort = std::atoi(line.c_str());
    }
    ::close(fds[0]);
}

PortPrintingProcess::~PortPrintingProcess() { stopProcess(pid); }

void PyFtpServer::stop() { stopProcess(pid); }

}  // namespace qvtest

namespace qvtest {

GMediaRender::GMediaRender(const std::string& interfaceName, const std::string& address, const std::string& friendlyName,
                           const std::string& uuid)
    : id(uuid) {
    // gmediarender takes ports from 49152 up only; its libupnp takes the port asked for or the
    // next free one above it, so the next few are tried.
    int wanted = 49152 + static_cast<int>(std::random_device{}() % 10000);
    // Its sinks keep to the clock as a real renderer's do: a plain fakesink takes a 20 s clip in
    // a fraction of a second, and the renderer has stopped before the test looks.
    pid = spawnQuietly({"gmediarender", "-I", interfaceName, "-p", std::to_string(wanted), "-u", uuid, "-f",
                        friendlyName, "--gstout-videopipe=fakesink sync=true",
                        "--gstout-audiopipe=fakesink sync=true", "--logfile", dir / "log.txt"},
                       dir / "out.txt");
    for (int port = wanted; port < wanted + 8 && pid > 0 && !serverPort; ++port)
        if (waitForPort(port, pid, port == wanted ? 15 : 0.2, address)) serverPort = port;
}

GMediaRender::~GMediaRender() { stopProcess(pid); }

bool GMediaRender::discover(const std::function<bool()>& found, double seconds) {
    auto& loop = kit::RunLoop::main();
    for (double waited = 0; waited < seconds; waited += 2) {
        if (loop.runUntil(found, std::min(2.0, seconds - waited))) return true;
        kit::net::UPnPControlPoint::shared().searchForRootDevices();
    }
    return found();
}

std::string GMediaRender::log() const { return readFile(dir / "log.txt") + readFile(dir / "out.txt"); }

std::string enterPrivateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) return "no network namespace can be made here (needs root)";
    // The IPv6 link-local addresses skip duplicate detection: while they are tentative,
    // gmediarender's UPnP library cannot bind them and starts over every second.
    run("sysctl -q -w net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0 2>/dev/null");
    if (run("ip link set lo up && ip link add wifi0 type veth peer name wifi1 && "
            "ip addr add 10.1.2.3/24 dev wifi0 && ip link set wifi0 multicast on && ip link set wifi0 up && "
            "ip link set wifi1 up && ip route add default dev wifi0") != 0)
        return "the namespace's network could not be set up";
    return {};
}

}  // namespace qvtest
