#include "tests/media/HTTPFolderServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>

HTTPFolderServer::HTTPFolderServer(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
        // The port comes on standard output; the request log (standard error) is not wanted.
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
               folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // Port 0 lets the system choose; the server says which port it got on its first line.
    std::string said;
    auto portSaid = [&] {
        const auto at = said.find(" port ");
        return at != std::string::npos && said.find('\n', at) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !portSaid()) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        said.append(buf, static_cast<std::size_t>(n));
    }
    if (portSaid()) serverPort = std::atoi(said.c_str() + said.find(" port ") + 6);
    // Kept open while the server runs: a server whose output pipe is gone stops at its next write.
    output = out[0];
}

HTTPFolderServer::~HTTPFolderServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
}

std::string HTTPFolderServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(serverPort) + "/" + path;
}
