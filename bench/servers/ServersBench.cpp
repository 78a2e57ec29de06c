// Our HTTP, FTP and UPnP servers side by side with nginx, vsftpd and minidlna on loopback, in
// one run. A plain program: it prints a report and the ratios. Build with -DQV_BENCH=ON, run
// build/.../bench/bench_servers (as root, for the peers' configurations), preferably from a build
// without sanitizers.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "app/servers/FtpServer.h"
#include "app/servers/MediaServerCocoaTestController.h"
#include "app/servers/MyHTTPConnection.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/HTTPServer.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string sh(const std::string& cmd) {
    std::string out;
    qvtest::run(cmd + " 2>&1", &out);
    return out;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::uint16_t freePort() {
    kit::net::HTTPServer probe;
    probe.setInterface("127.0.0.1");
    probe.setEphemeralPort(true);
    probe.start();
    auto p = probe.port();
    probe.stop();
    return p;
}

// curl's average speed in bytes per second.
double curlSpeed(const std::string& args) {
    auto out = sh("curl -s -o /dev/null -w '%{speed_download} %{speed_upload}' " + args);
    double down = 0, up = 0;
    std::sscanf(out.c_str(), "%lf %lf", &down, &up);
    return std::max(down, up);
}

struct WrkResult {
    double bytesPerSecond = 0, requestsPerSecond = 0, p50ms = 0, p99ms = 0;
};

double unit(const std::string& value, const std::string& suffix) {
    double v = std::atof(value.c_str());
    if (suffix == "us") return v / 1000;
    if (suffix == "ms") return v;
    if (suffix == "s") return v * 1000;
    if (suffix == "KB") return v * 1024;
    if (suffix == "MB") return v * 1024 * 1024;
    if (suffix == "GB") return v * 1024 * 1024 * 1024;
    return v;
}

WrkResult wrk(const std::string& args) {
    auto out = sh("wrk --latency " + args);
    WrkResult r;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([\d.]+))"))) r.requestsPerSecond = std::atof(m[1].str().c_str());
    if (std::regex_search(out, m, std::regex(R"(Transfer/sec:\s+([\d.]+)(\w+))"))) r.bytesPerSecond = unit(m[1], m[2]);
    if (std::regex_search(out, m, std::regex(R"(50%\s+([\d.]+)(\w+))"))) r.p50ms = unit(m[1], m[2]);
    if (std::regex_search(out, m, std::regex(R"(99%\s+([\d.]+)(\w+))"))) r.p99ms = unit(m[1], m[2]);
    return r;
}

void report(const char* what, double ours, double peer, const char* peerName, const char* unitName, double scale) {
    std::printf("%-48s ours %10.1f %s   %-8s %10.1f %s   ratio %.2f\n", what, ours / scale, unitName, peerName,
                peer / scale, unitName, peer > 0 ? ours / peer : 0.0);
}

bool waitForPort(std::uint16_t port) {
    for (int i = 0; i < 100; ++i) {
        if (qvtest::RawHttpClient(port).connected()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

int main() {
    qvtest::TestHome env;
    qvtest::TempDir dir;
    const std::string root = dir.path() + "/media";
    ::mkdir(root.c_str(), 0755);
    ::chmod(dir.path().c_str(), 0755);
    const std::size_t GiB = 1u << 30;
    // BENCH_ONLY=browse measures the UPnP Browse alone.
    const bool all = !std::getenv("BENCH_ONLY");
    if (all) {
    std::printf("making the files...\n");
    qvtest::writeRandomFile(root + "/big.bin", GiB);
    qvtest::writeRandomFile(root + "/1MiB.bin", 1 << 20);
    qvtest::writeRandomFile(dir / "upload.bin", GiB / 2);
    const double MBs = 1e6;

    // ---- HTTP: ours and nginx on the same files ----
    kit::net::HTTPServer ours;
    ours.setDocumentRoot(root);
    ours.setInterface("127.0.0.1");
    ours.setEphemeralPort(true);
    ours.setConnectionClass<MyHTTPConnection>();
    ours.start();
    auto ourURL = "http://127.0.0.1:" + std::to_string(ours.port());

    auto nginxPort = freePort();
    ::mkdir((dir.path() + "/nginx").c_str(), 0755);
    qvtest::writeFile(dir / "nginx/nginx.conf",
                      "user root; daemon off; worker_processes auto; pid " + (dir / "nginx/pid") + "; error_log " +
                          (dir / "nginx/error.log") + ";\nevents { worker_connections 1024; }\nhttp { sendfile on; "
                          "tcp_nopush off; tcp_nodelay on; access_log off; client_body_temp_path " + (dir / "nginx") +
                          "; server { listen 127.0.0.1:" + std::to_string(nginxPort) + "; root " + root +
                          "; location / { dav_methods PUT; client_max_body_size 0; } } }\n");
    sh("nginx -p '" + (dir / "nginx") + "' -c '" + (dir / "nginx/nginx.conf") + "' > /dev/null 2>&1 &");
    bool nginxUp = waitForPort(nginxPort);
    auto nginxURL = "http://127.0.0.1:" + std::to_string(nginxPort);
    if (!nginxUp) std::printf("nginx did not start (package nginx): %s\n", qvtest::readFile(dir / "nginx/error.log").c_str());

    std::printf("\nHTTP download of a 1 GiB file\n");
    report("1 connection (MB/s)", curlSpeed("'" + ourURL + "/big.bin'"), curlSpeed("'" + nginxURL + "/big.bin'"), "nginx",
           "MB/s", MBs);
    auto a = wrk("-t4 -c16 -d4s '" + ourURL + "/1MiB.bin'");
    auto b = wrk("-t4 -c16 -d4s '" + nginxURL + "/1MiB.bin'");
    report("16 connections, 1 MiB each (MB/s)", a.bytesPerSecond, b.bytesPerSecond, "nginx", "MB/s", MBs);
    auto script = std::string(QV_SOURCE_DIR) + "/bench/servers/ranges.lua";
    auto c = wrk("-t4 -c64 -d4s -s '" + script + "' '" + ourURL + "/big.bin'");
    auto d = wrk("-t4 -c64 -d4s -s '" + script + "' '" + nginxURL + "/big.bin'");
    report("64 connections, 64 KiB unaligned ranges (req/s)", c.requestsPerSecond, d.requestsPerSecond, "nginx", "req/s", 1);
    std::printf("    latency p50 ours %.2f ms, nginx %.2f ms; p99 ours %.2f ms, nginx %.2f ms%s\n", c.p50ms, d.p50ms, c.p99ms,
                d.p99ms, c.p99ms >= 40 ? "   (a 40 ms plateau!)" : "");

    std::printf("\nHTTP upload of 512 MiB\n");
    report("ours POST multipart vs nginx PUT (MB/s)",
           curlSpeed("-F 'file=@" + (dir / "upload.bin") + "' '" + ourURL + "/'"),
           curlSpeed("-T '" + (dir / "upload.bin") + "' '" + nginxURL + "/put.bin'"), "nginx", "MB/s", MBs);
    sh("kill $(cat '" + (dir / "nginx/pid") + "')");
    ours.stop();

    // ---- FTP: ours and vsftpd ----
    FtpServerOptions options;
    options.bindAddress = "127.0.0.1";
    options.ephemeralPort = true;
    FtpServer ftp(21000, root, {}, options);
    ftp.setLoginCheck([](const std::string&, const std::string&) { return true; });
    auto vsPort = freePort();
    ::mkdir((root + "/incoming").c_str(), 0777);
    ::chmod((root + "/incoming").c_str(), 0777);  // anonymous vsftpd writes as its ftp user
    qvtest::writeFile(dir / "vsftpd.conf",
                      "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(vsPort) +
                          "\nanonymous_enable=YES\nlocal_enable=NO\nanon_root=" + root +
                          "\nwrite_enable=YES\nanon_upload_enable=YES\nanon_umask=022\nno_anon_password=YES\n"
                          "pasv_enable=YES\npasv_address=127.0.0.1\nsecure_chroot_dir=/var/run/vsftpd/empty\n"
                          "seccomp_sandbox=NO\nbackground=NO\nxferlog_enable=NO\n");
    sh("mkdir -p /var/run/vsftpd/empty; vsftpd '" + (dir / "vsftpd.conf") + "' > '" + (dir / "vsftpd.log") + "' 2>&1 & echo $! > '" +
       (dir / "vsftpd.pid") + "'");
    bool vsUp = waitForPort(vsPort);
    if (!vsUp) std::printf("vsftpd did not start (package vsftpd): %s\n", qvtest::readFile(dir / "vsftpd.log").c_str());
    auto ourFTP = "ftp://anonymous:x@127.0.0.1:" + std::to_string(ftp.port());
    auto vsFTP = "ftp://anonymous:x@127.0.0.1:" + std::to_string(vsPort);
    std::printf("\nFTP of 1 GiB\n");
    report("RETR (MB/s)", curlSpeed("'" + ourFTP + "/big.bin'"), curlSpeed("'" + vsFTP + "/big.bin'"), "vsftpd", "MB/s", MBs);
    report("STOR 512 MiB (MB/s)", curlSpeed("-T '" + (dir / "upload.bin") + "' '" + ourFTP + "/incoming/ours.bin'"),
           curlSpeed("-T '" + (dir / "upload.bin") + "' '" + vsFTP + "/incoming/theirs.bin'"), "vsftpd", "MB/s", MBs);
    // Only the vsftpd started above, by its process id.
    sh("kill $(cat '" + (dir / "vsftpd.pid") + "')");
    ftp.stopFtpServer();

    }  // all

    // ---- UPnP Browse: 100 items of a 5,000-item folder ----
    ::mkdir((root + "/Many").c_str(), 0755);
    for (int i = 0; i < 5000; ++i) qvtest::writeFile(root + "/Many/clip" + std::to_string(i) + ".mp4", "m");
    MediaServerCocoaTestController upnp(root, "lo", 0);
    upnp.performUPnPStarStop();
    auto browse = [&](std::uint16_t port, const std::string& path, const std::string& object, int start) {
        std::string body =
            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>" + object +
            "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>" +
            std::to_string(start) + "</StartingIndex><RequestedCount>100</RequestedCount><SortCriteria></SortCriteria>"
            "</u:Browse></s:Body></s:Envelope>";
        auto t = Clock::now();
        auto r = qvtest::RawHttpClient::request(
            port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"
                  "SOAPAction: \"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
        return std::pair{seconds(t) * 1000, r.status};
    };
    browse(upnp.port(), "/control/ContentDirectory", "0/Many", 0);  // the first reads the folder
    double worst = 0, sum = 0;
    for (int i = 0; i < 50; ++i) {
        auto [ms, status] = browse(upnp.port(), "/control/ContentDirectory", "0/Many", (i * 100) % 5000);
        if (std::getenv("BENCH_ONLY")) std::printf("  %.2f ms\n", ms);
        worst = std::max(worst, ms);
        sum += ms;
        if (status != 200 && i == 0) std::printf("Browse answered %d\n", status);
    }
    std::printf("\nUPnP Browse of 100 items in a 5,000-item folder: ours mean %.2f ms, worst %.2f ms\n", sum / 50, worst);

    auto dlnaPort = freePort();
    ::mkdir((dir.path() + "/minidlna").c_str(), 0755);
    qvtest::writeFile(dir / "minidlna/minidlna.conf",
                      "media_dir=V," + root + "/Many\nport=" + std::to_string(dlnaPort) + "\ndb_dir=" + (dir / "minidlna") +
                          "\nlog_dir=" + (dir / "minidlna") + "\nnetwork_interface=lo\ninotify=no\nfriendly_name=bench\n");
    sh("minidlnad -f '" + (dir / "minidlna/minidlna.conf") + "' -P '" + (dir / "minidlna/pid") + "' -R -d > '" +
       (dir / "minidlna/out.log") + "' 2>&1 &");
    if (waitForPort(dlnaPort)) {
        std::this_thread::sleep_for(std::chrono::seconds(10));  // its scan of the folder
        // minidlna puts the folder's videos below "2$8" (all videos).
        double dsum = 0, dworst = 0;
        int ok = 0;
        for (int i = 0; i < 50; ++i) {
            auto [ms, status] = browse(dlnaPort, "/ctl/ContentDir", "2$8", (i * 100) % 5000);
            dworst = std::max(dworst, ms);
            dsum += ms;
            ok += status == 200;
        }
        std::printf("minidlna (%d/50 answered 200): mean %.2f ms, worst %.2f ms; ratio of means %.2f\n", ok, dsum / 50,
                    dworst, dsum > 0 ? (sum / 50) / (dsum / 50) : 0.0);
    } else {
        std::printf("minidlna did not start (package minidlna)\n");
    }
    sh("kill $(cat '" + (dir / "minidlna/pid") + "')");
    upnp.performUPnPStarStop();
    return 0;
}
