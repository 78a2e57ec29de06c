#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace qvtest {

// A port on 127.0.0.1 that was free a moment ago (the peers below try again when it is taken).
int freeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port, or on host:port.
bool loopbackAccepts(int port);
bool accepts(const std::string& host, int port);

// nginx (package nginx) serving a folder on 127.0.0.1 at a free port, with a private
// configuration in a folder of its own; `extra` is added inside its server block (locations that
// answer errors, say). Stopped by its process id when the object goes. port() is 0 when it could
// not start; error() then says why.
class NginxServer {
public:
    explicit NginxServer(const std::string& root, const std::string& extra = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;
    int port() const { return serverPort; }
    std::string url(const std::string& escapedPath) const;  // escapedPath begins with "/"
    const std::string& error() const { return why; }

private:
    std::string dir;
    int pid = -1;
    int serverPort = 0;
    std::string why;
};

// pyftpdlib (package python3-pyftpdlib) serving a folder on 127.0.0.1 at a free port, to the
// user and password given (full rights) and, when asked, to anonymous logins (reading only).
// With `bytesPerSecond` its data connections are throttled (a transfer a test can interrupt).
// A folder holding a file ".listing" is listed with that file's bytes (canned LIST lines).
// `port`: a port of the test's choosing (the port of a server it stopped), else a free one.
class PyFtpServer {
public:
    PyFtpServer(const std::string& root, const std::string& user, const std::string& password, int bytesPerSecond = 0,
                bool anonymous = false, int port = 0);
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;
    int port() const { return serverPort; }
    const std::string& error() const { return why; }
    // Stops the server now (its transfers break off).
    void stop();

private:
    int pid = -1;
    int serverPort = 0;
    std::string why;
};

// vsftpd (package vsftpd) serving a folder to anonymous logins (reading only) on 127.0.0.1 at a
// free port, with a private configuration in a folder of its own. It runs as the test's own user
// (no chroot: a path beginning with "/" after the login folder's is the machine's), so symbolic
// links with absolute targets can be followed. Names go out as the bytes the file system holds.
// Stopped by its process id when the object goes; port() is 0 when it could not start.
class VsftpdServer {
public:
    explicit VsftpdServer(const std::string& root);
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;
    int port() const { return serverPort; }
    const std::string& error() const { return why; }

private:
    std::string dir;
    int pid = -1;
    int serverPort = 0;
    std::string why;
};

// A test's own server program that prints the port it listens on as its first line; stopped by
// its process id when the object goes. port() is 0 when it did not start.
class PortPrintingProcess {
public:
    explicit PortPrintingProcess(const std::vector<std::string>& argv);
    ~PortPrintingProcess();
    PortPrintingProcess(const PortPrintingProcess&) = delete;
    PortPrintingProcess& operator=(const PortPrintingProcess&) = delete;
    int port() const { return serverPort; }

private:
    int pid = -1;
    int serverPort = 0;
};

// Waits until something accepts on host:port (127.0.0.1 unless said); false when the process `pid` ended first
// (then `pid` becomes -1) or after `seconds`.
bool waitForPort(int port, int& pid, double seconds, const std::string& host = "127.0.0.1");
// Stops a process of the test's own by its id (SIGTERM, then SIGKILL) and reaps it; `pid` becomes -1.
void stopProcess(int& pid);

// Spawns a program with its arguments, output to /dev/null; the process id, or -1.
int spawnQuietly(const std::vector<std::string>& argv, const std::string& outputFile = "/dev/null");

}  // namespace qvtest

namespace qvtest {

// gmediarender (package gmediarender), a real UPnP AV renderer (AVTransport, RenderingControl,
// ConnectionManager), on an interface of the test's own network namespace (SSDP needs multicast,
// which the host's lo lacks, and its UPnP library refuses loopback interfaces), with GStreamer's
// fake sinks. Stopped by its process id when the
// object goes. port() is 0 when it did not start.
class GMediaRender {
public:
    // `address`: the interface's IPv4 address, where it is reached.
    GMediaRender(const std::string& interfaceName, const std::string& address, const std::string& friendlyName,
                 const std::string& uuid);
    ~GMediaRender();
    GMediaRender(const GMediaRender&) = delete;
    GMediaRender& operator=(const GMediaRender&) = delete;
    int port() const { return serverPort; }
    std::string udn() const { return "uuid:" + id; }
    std::string log() const;
    // Runs the main loop until `found`, asking the process's UPnP control point to search again
    // every two seconds: a search sent while the renderer was still starting goes unanswered,
    // and it announces itself again only after many minutes.
    static bool discover(const std::function<bool()>& found, double seconds = 30);

private:
    TempDir dir;
    std::string id;
    int pid = -1;
    int serverPort = 0;
};

// Moves the calling process (a test runs in a process of its own) into a network namespace of its
// own holding lo and a veth pair, "wifi0" at 10.1.2.3/24 (multicast on, the default route through
// it) and its peer "wifi1": a private network for SSDP and fixed ports. Empty when done, else why
// not (the test then skips).
std::string enterPrivateNetwork();
inline constexpr const char* kPrivateInterface = "wifi0";
inline constexpr const char* kPrivateAddress = "10.1.2.3";

}  // namespace qvtest
