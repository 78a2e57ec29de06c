#include "app/ftp/FTPPortScan.h"

#include <algorithm>

#include "kit/foundation/Text.h"
#include "kit/foundation/Timer.h"
#include "kit/net/NetBIOSNodeStatus.h"
#include "kit/net/TCPConnectProbe.h"

FTPPortScan::FTPPortScan(Options o, std::function<std::vector<std::string>()> excluded, Done d)
    : options(std::move(o)), excludedHosts(std::move(excluded)), done(std::move(d)) {
    for (int i = 1; i <= 254; ++i) {
        auto address = kit::text::format("%@.%i", options.prefix, i);
        auto probe = kit::net::TCPConnectProbe::start(address, static_cast<std::uint16_t>(options.ftpPort),
                                                      [this, address](bool connected) {
                                                          if (connected) answered.push_back(address);
                                                      });
        if (probe) probes.push_back(std::move(probe));
    }
    probeTimer = kit::Timer::scheduled(options.probeSeconds, false, [this](kit::Timer&) { probesEnded(); });
    nameTimer = kit::Timer::scheduled(std::max(options.nameSeconds, options.probeSeconds), false,
                                      [this](kit::Timer&) { namesEnded(); });
}

FTPPortScan::~FTPPortScan() {
    if (probeTimer) probeTimer->invalidate();
    if (nameTimer) nameTimer->invalidate();
}

std::size_t FTPPortScan::openSockets() const {
    std::size_t n = queries.size();
    for (const auto& p : probes)
        if (p->isOpen()) ++n;
    return n;
}

void FTPPortScan::probesEnded() {
    if (probesDone) return;
    probesDone = true;
    probes.clear();  // a connection still under way is too late for this scan
    std::sort(answered.begin(), answered.end());
    answered.erase(std::unique(answered.begin(), answered.end()), answered.end());
    auto known = excludedHosts ? excludedHosts() : std::vector<std::string>{};
    for (const auto& a : answered)
        if (std::find(known.begin(), known.end(), a) == known.end()) hosts.push_back(a);
    for (const auto& host : hosts) {
        auto query = kit::net::NetBIOSNodeStatus::send(
            host, [this, host](std::optional<std::string> name) {
                if (name && !name->empty()) names[host] = *name;
            },
            static_cast<std::uint16_t>(options.netbiosPort));
        if (query) queries.push_back(std::move(query));
    }
}

void FTPPortScan::namesEnded() {
    if (!running) return;
    probesEnded();
    queries.clear();
    running = false;
    auto d = std::move(done);
    if (d) d(std::move(hosts), std::move(names));
}
