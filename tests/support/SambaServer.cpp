#include "tests/support/SambaServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

namespace qvtest {

namespace {

bool accepts(const std::string& address, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

bool waitUntilListening(const std::string& address, int port, int& pid) {
    for (int i = 0; i < 2000; ++i) {
        if (accepts(address, port)) return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The RPC helper smbd started: it leaves its process id in the pid folder.
void stopHelper(const std::string& pidFile) {
    auto text = readFile(pidFile);
    int helper = std::atoi(text.c_str());
    if (helper <= 1) return;
    ::kill(helper, SIGTERM);
    for (int i = 0; i < 300 && ::kill(helper, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::kill(helper, 0) == 0) ::kill(helper, SIGKILL);
}

}  // namespace

SambaServer::SambaServer(Options options) : opts(std::move(options)) {
    char templ[] = "/tmp/qv-samba-XXXXXX";
    if (!::mkdtemp(templ)) {
        why = "no folder for smbd";
        return;
    }
    dir = templ;
    conf = dir + "/smb.conf";
    if (auto* pw = ::getpwuid(::geteuid())) userName = pw->pw_name;
    for (auto sub : {"state", "lock", "cache", "pid", "private", "ncalrpc", "log"}) ::mkdir((dir + "/" + sub).c_str(), 0755);
    for (int attempt = 0; attempt < 5 && serverPort == 0; ++attempt) {
        int port = opts.port ? opts.port : freeLoopbackPort();
        std::string c = "[global]\n";
        c += "  interfaces = " + opts.interfaces + "\n  bind interfaces only = yes\n";
        c += "  smb ports = " + std::to_string(port) + "\n";
        if (opts.netbiosName.empty()) c += "  disable netbios = yes\n";
        else c += "  netbios name = " + opts.netbiosName + "\n  workgroup = TESTGROUP\n";
        for (auto [key, sub] : {std::pair{"state directory", "state"}, {"lock directory", "lock"},
                                {"cache directory", "cache"}, {"pid directory", "pid"}, {"private dir", "private"},
                                {"ncalrpc dir", "ncalrpc"}})
            c += std::string("  ") + key + " = " + dir + "/" + sub + "\n";
        c += "  log file = " + dir + "/log/%m\n  log level = 0\n";
        c += "  passdb backend = tdbsam:" + dir + "/private/passdb.tdb\n";
        c += "  server role = standalone server\n  map to guest = " + opts.mapToGuest + "\n  guest account = nobody\n";
        c += "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n  disable spoolss = yes\n";
        c += "  server min protocol = " + opts.minProtocol + "\n";
        if (!opts.maxProtocol.empty()) c += "  server max protocol = " + opts.maxProtocol + "\n";
        c += "  unix charset = UTF-8\n  store dos attributes = no\n  ea support = no\n";
        for (const auto& s : opts.shares) {
            c += "[" + s.name + "]\n  path = " + s.path + "\n  read only = " + (s.readOnly ? "yes" : "no") + "\n";
            c += "  force user = " + userName + "\n  hide dot files = no\n";
            if (s.guest) c += "  guest ok = yes\n";
            else c += "  valid users = " + userName + "\n  guest ok = no\n";
        }
        writeFile(conf, c);
        if (attempt == 0) {
            // smbpasswd reads the password twice from standard input.
            writeFile(dir + "/pw", opts.password + "\n" + opts.password + "\n");
            if (run("smbpasswd -c '" + conf + "' -s -a '" + userName + "' < '" + dir + "/pw' > '" + dir +
                    "/smbpasswd.log' 2>&1") != 0) {
                why = "smbpasswd failed: " + readFile(dir + "/smbpasswd.log");
                return;
            }
        }
        // The configuration is named by its absolute path: smbd hands it to the RPC helper it starts.
        // smbd leads a process group of its own (it signals its whole group when it ends).
        pid = spawnQuietly({"smbd", "-F", "-s", conf}, dir + "/smbd.out");
        if (pid < 0) {
            why = "smbd cannot be started (package samba)";
            return;
        }
        if (waitUntilListening(opts.address, port, pid)) {
            serverPort = port;
        } else {
            why = readFile(dir + "/smbd.out");
            stopProcess(pid);
            if (opts.port) break;
        }
    }
    if (serverPort && !opts.netbiosName.empty()) {
        nmbdPid = spawnQuietly({"nmbd", "-F", "-s", conf}, dir + "/nmbd.out");
    }
}

SambaServer::~SambaServer() {
    stopProcess(nmbdPid);
    stopProcess(pid);
    if (!dir.empty()) {
        stopHelper(dir + "/pid/samba-dcerpcd.pid");
        run("rm -rf '" + dir + "'");
    }
}

}  // namespace qvtest
