#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Timer;
namespace net {
class NetBIOSNodeStatus;
class TCPConnectProbe;
}  // namespace net
}  // namespace kit

// One scan of a /24 network for FTP servers, all on the main loop: a TCP connection to the FTP
// port of each of its 254 hosts at once (nothing is sent); when the probe time is up every probe
// socket is closed, the hosts that accepted are sorted, those the caller already knows (found by
// Bonjour) are left out, and each of the others is asked its NetBIOS name (UDP port 137); when the
// name time is up those sockets are closed too and the caller hears the hosts and the names that
// came back. A host that accepted on time counts; a reply that came on time names it.
class FTPPortScan {
public:
    struct Options {
        std::string prefix;  // "192.168.1": the network's first three numbers
        int ftpPort = 21;
        int netbiosPort = 137;
        double probeSeconds = 2.0;  // from the start: connections must complete within this
        double nameSeconds = 4.0;   // from the start: name replies must come within this
    };
    // The hosts that answered (sorted, without the excluded ones) and the names that came back.
    using Done = std::function<void(std::vector<std::string> hosts, std::map<std::string, std::string> names)>;

    FTPPortScan(Options options, std::function<std::vector<std::string>()> excluded, Done done);
    // Closes whatever is still open; nothing more is told. The completion may destroy the scan.
    ~FTPPortScan();
    FTPPortScan(const FTPPortScan&) = delete;
    FTPPortScan& operator=(const FTPPortScan&) = delete;

    bool isRunning() const { return running; }
    // Sockets open now (tests: none once the scan has ended).
    std::size_t openSockets() const;

private:
    void probesEnded();
    void namesEnded();

    Options options;
    std::function<std::vector<std::string>()> excludedHosts;
    Done done;
    bool running = true, probesDone = false;
    std::vector<std::unique_ptr<kit::net::TCPConnectProbe>> probes;
    std::vector<std::string> answered, hosts;
    std::vector<std::unique_ptr<kit::net::NetBIOSNodeStatus>> queries;
    std::map<std::string, std::string> names;
    std::shared_ptr<kit::Timer> probeTimer, nameTimer;
};
