#include "tests/support/HttpFolderServer.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvtest {

HttpFolderServer::HttpFolderServer(const std::string& folder) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* argv[] = {"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                          "--directory", folder.c_str(), nullptr};
    int rc = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        pid = -1;
        close(fds[0]);
        firstLine = "cannot start python3";
        return;
    }
    // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') firstLine += c;
    close(fds[0]);
    std::size_t at = firstLine.find(" port ");
    if (at != std::string::npos) serverPort = std::atoi(firstLine.c_str() + at + 6);
}

HttpFolderServer::~HttpFolderServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string HttpFolderServer::url(const std::string& escapedName) const {
    return "http://127.0.0.1:" + std::to_string(serverPort) + "/" + escapedName;
}

}  // namespace qvtest
