// The SMB client side by side with Samba's own tools on loopback, in one run: listing a folder of
// 10,000 entries against `smbclient ls`, streaming 1 GiB through the relay against `smbget -b
// 1048576` and `smbclient get`, and 200 random 1 MiB ranges through the relay (p50, p95). A plain
// program: it prints medians of several runs and the ratios. Build with -DQV_BENCH=ON and run
// build/.../bench/bench_smb as root (smbd needs its user), preferably from a build without sanitizers.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/servers/StreamRelay.h"
#include "app/smb/SMBAsyncFileResponse.h"
#include "kit/net/SMBRemoteFiles.h"
#include "tests/support/RawHttpClient.h"
#include "tests/support/SambaServer.h"
#include "tests/support/TempDir.h"

namespace {

using qvtest::RawHttpClient;

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double timed(const std::string& command) {
    auto t = Clock::now();
    if (qvtest::run(command + " >/dev/null 2>&1") != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return seconds(t);
}

// Reads one range of a relay URL; the bytes read.
std::size_t fetch(std::uint16_t port, const std::string& target, const std::string& range = {}) {
    auto r = RawHttpClient::request(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                              (range.empty() ? "" : "Range: bytes=" + range + "\r\n") +
                                              "Connection: close\r\n\r\n");
    return r.body.size();
}

}  // namespace

int main() {
    constexpr int kRuns = 5;
    qvtest::TestHome home;
    qvtest::TempDir share;
    ::mkdir((share / "big").c_str(), 0755);
    for (int i = 0; i < 10000; ++i) std::ofstream(share / ("big/file " + std::to_string(i) + ".mp4")) << "x";
    constexpr std::size_t kSize = std::size_t(1) << 30;
    qvtest::writeRandomFile(share / "movie.mkv", kSize);
    qvtest::SambaServer::Options o;
    o.shares = {{"s", share.path(), true}};
    qvtest::SambaServer server(o);
    if (!server.port()) {
        std::fprintf(stderr, "smbd did not start: %s\n", server.error().c_str());
        return 1;
    }
    auto port = std::to_string(server.port());
    std::printf("SMB on loopback, smbd port %s, medians of %d runs\n", port.c_str(), kRuns);

    // Listing.
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRuns; ++i) {
        kit::net::SMBRemoteFiles::Options fo;
        fo.port = static_cast<std::uint16_t>(server.port());
        kit::net::SMBRemoteFiles files("127.0.0.1", {}, fo);
        kit::net::RemoteError error;
        auto t = Clock::now();
        auto entries = files.list("/s/big", error);
        ours.push_back(seconds(t));
        if (entries.size() != 10000) std::fprintf(stderr, "listed %zu entries\n", entries.size());
        theirs.push_back(timed("smbclient -N -p " + port + " //127.0.0.1/s -c 'ls big/*'"));
    }
    std::printf("listing 10,000 entries: ours %.3f s, smbclient ls %.3f s, ratio %.2f (aim: at most 2)\n", median(ours),
                median(theirs), median(ours) / median(theirs));

    // Streaming through the relay.
    auto& relay = StreamRelay::shared();
    relay.setAnyPort(true);
    relay.start();
    SMBAsyncFileResponse::registerWithRelay();
    auto url = relay.urlForPlayer("smb", "smb://:@127.0.0.1:" + port + "/s/movie.mkv").value_or("");
    auto target = url.substr(url.find("/readfile"));
    std::vector<double> relayRate, smbgetRate, clientRate;
    for (int i = 0; i < kRuns; ++i) {
        relayRate.push_back(static_cast<double>(kSize) / 1e6 / timed("curl -s -o /dev/null '" + url + "'"));
        smbgetRate.push_back(static_cast<double>(kSize) / 1e6 /
                             timed("smbget -q -a -b 1048576 -o /dev/null 'smb://127.0.0.1:" + port + "/s/movie.mkv'"));
        clientRate.push_back(static_cast<double>(kSize) / 1e6 /
                             timed("smbclient -N -p " + port + " //127.0.0.1/s -c 'get movie.mkv /dev/null'"));
    }
    std::printf("1 GiB: relay %.0f MB/s, smbget -b 1048576 %.0f MB/s, smbclient get %.0f MB/s; relay/smbget %.2f (aim: at least 1)\n",
                median(relayRate), median(smbgetRate), median(clientRate), median(relayRate) / median(smbgetRate));

    // Random 1 MiB ranges.
    std::mt19937_64 rng(7);
    std::vector<double> seeks;
    for (int i = 0; i < 200; ++i) {
        auto start = rng() % (kSize - (1 << 20));
        auto t = Clock::now();
        fetch(relay.port(), target, std::to_string(start) + "-" + std::to_string(start + (1 << 20) - 1));
        seeks.push_back(seconds(t) * 1000);
    }
    std::printf("200 random 1 MiB ranges through the relay: p50 %.1f ms, p95 %.1f ms (aim: p95 within 20 ms)\n",
                percentile(seeks, 0.5), percentile(seeks, 0.95));
    relay.stop();
    return 0;
}
