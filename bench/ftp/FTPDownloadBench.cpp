// FTP downloads side by side with curl: a 1 GiB file from vsftpd on loopback fetched into the
// "Download" folder through the FTP download queue (the worker the folder screens start) and by
// `curl` into a file, several times each in one run; medians and their ratio are printed (aim:
// the queue within 10% of curl). Build with -DQV_BENCH=ON (preferably without sanitizers) and run
// build/.../bench/bench_ftp.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ftp/DownloadDelegate.h"
#include "app/ftp/FTPDownloadViewController.h"
#include "app/ftp/FileInfo.h"
#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/RunLoop.h"
#include "tests/support/Peers.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kRuns = 3;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
    qvtest::TestHome home;
    qvtest::TempDir dir;
    const std::uint64_t GiB = std::uint64_t(1) << 30;
    std::printf("making the 1 GiB file...\n");
    qvtest::writeRandomFile(dir / "big.bin", GiB);
    qvtest::VsftpdServer vsftpd(dir.path());
    if (!vsftpd.port()) {
        std::printf("vsftpd did not start (package vsftpd): %s\n", vsftpd.error().c_str());
        return 1;
    }
    const std::string url = "ftp://127.0.0.1:" + std::to_string(vsftpd.port()) + "/big.bin";
    const std::string saved = DocumentDirectory::currentDocumentDirectory() + "/Download/big.bin";
    const std::string curlCopy = dir / "curl.bin";

    std::vector<double> ours, theirs;
    for (int i = 0; i < kRuns; ++i) {
        auto started = std::chrono::steady_clock::now();
        qvtest::run("curl -s -o '" + curlCopy + "' '" + url + "'");
        double t = seconds(started);
        theirs.push_back(FileInfo::getFileSize(curlCopy) == GiB ? GiB / t : 0);
        kit::FileManager::removeItem(curlCopy);

        auto queue = FTPDownloadViewController::shared();
        started = std::chrono::steady_clock::now();
        DownloadDelegate worker(url, "", "", "UTF-8");
        worker.setPassiveModeString("YES");
        worker.setCfSize(GiB);
        worker.start();
        kit::RunLoop::main().runUntil([&] { return queue->queue().pendingCount() == 0; }, 3600);
        t = seconds(started);
        ours.push_back(FileInfo::getFileSize(saved) == GiB ? GiB / t : 0);
        queue->clearDownloadList();
        kit::FileManager::removeItem(saved);
    }
    double a = median(ours), b = median(theirs);
    std::printf("\n1 GiB from vsftpd (median of %d)   queue %8.1f MB/s   curl %8.1f MB/s   ratio %.2f (aim 0.90)\n",
                kRuns, a / 1e6, b / 1e6, b > 0 ? a / b : 0.0);
    FTPDownloadViewController::forgetShared();
    return 0;
}
