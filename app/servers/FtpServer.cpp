#include "app/servers/FtpServer.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <climits>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "app/servers/FtpConnection.h"
#include "app/servers/MediaRootAccess.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/Thread.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct FtpServer::Core : std::enable_shared_from_this<FtpServer::Core> {
    FtpServer* server = nullptr;
    std::shared_ptr<asio::io_context> ioc = std::make_shared<asio::io_context>();
    asio::strand<asio::io_context::executor_type> acceptStrand{asio::make_strand(*ioc)};
    tcp::acceptor listenSocket{acceptStrand};
    asio::steady_timer retryTimer{acceptStrand};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<kit::Thread> threads;
    mutable std::mutex m;  // guards the fields below
    std::unordered_set<std::shared_ptr<FtpConnection>> connections;
    LoginCheck loginCheck;
    std::uint16_t boundPort = 0;
    std::size_t maxSessions = 256;
    bool acceptPaused = false;
    bool stopping = false;

    void accept() {
        listenSocket.async_accept(asio::make_strand(*ioc), [self = shared_from_this()](boost::system::error_code ec,
                                                                                        tcp::socket socket) {
            if (ec) {
                if (ec == asio::error::operation_aborted || !self->listenSocket.is_open()) return;
                // Out of descriptors or a connection reset before it was taken: try again shortly.
                self->retryTimer.expires_after(std::chrono::milliseconds(100));
                self->retryTimer.async_wait([self](boost::system::error_code e) {
                    if (!e && self->listenSocket.is_open()) self->accept();
                });
                return;
            }
            auto session = std::make_shared<FtpConnection>(std::move(socket), *self->server);
            {
                std::lock_guard lock(self->m);
                if (self->stopping) return;
                self->connections.insert(session);
            }
            session->start();
            std::lock_guard lock(self->m);
            // At the cap the next client waits in the listen queue until a session ends.
            if (self->connections.size() >= self->maxSessions) self->acceptPaused = true;
            else self->accept();
        });
    }

    void remove(FtpConnection* connection) {
        std::lock_guard lock(m);
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if (it->get() == connection) {
                connections.erase(it);
                break;
            }
        }
        if (acceptPaused && !stopping && connections.size() < maxSessions) {
            acceptPaused = false;
            asio::post(acceptStrand, [self = shared_from_this()] { self->accept(); });
        }
    }
};

FtpServer::FtpServer(int port, const std::string& dir, std::weak_ptr<FtpFileListObserver> notifyObject,
                     Options options)
    : requestedPort(port), limits(options), notificationObject(std::move(notifyObject)),
      core(std::make_shared<Core>()) {
    char real[PATH_MAX];
    base = ::realpath(dir.c_str(), real) ? std::string(real) : dir;
    core->server = this;
    core->maxSessions = std::max<std::size_t>(options.maxSessions, 1);
    boost::system::error_code ec;
    auto address = options.bindAddress.empty() ? asio::ip::address(asio::ip::address_v4::any())
                                               : asio::ip::make_address(options.bindAddress, ec);
    if (ec) return;  // a listen failure is not reported; isListening() tells
    auto& a = core->listenSocket;
    a.open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(tcp::endpoint(address, options.ephemeralPort ? 0 : static_cast<std::uint16_t>(port)), ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        a.close(ec);
        return;
    }
    core->boundPort = a.local_endpoint(ec).port();
    core->work.emplace(core->ioc->get_executor());
    for (int i = 0; i < 2; ++i) core->threads.emplace_back("qv-ftp", [ioc = core->ioc] { ioc->run(); });
    asio::post(core->acceptStrand, [k = core] { k->accept(); });
}

FtpServer::~FtpServer() { stopFtpServer(); }

void FtpServer::stopFtpServer() {
    // The core stays in place (its sessions' threads read it until they are joined); stopping
    // marks it under its lock, once.
    auto& k = core;
    std::vector<std::shared_ptr<FtpConnection>> live;
    {
        std::lock_guard lock(k->m);
        if (k->stopping) return;
        k->stopping = true;
        live.assign(k->connections.begin(), k->connections.end());
        k->connections.clear();
    }
    asio::post(k->acceptStrand, [k] {
        boost::system::error_code ec;
        k->retryTimer.cancel();
        k->listenSocket.close(ec);
    });
    for (auto& c : live) c->close();
    k->work.reset();
    for (auto& t : k->threads) t.join();
    k->ioc->restart();
    k->ioc->poll();
}

bool FtpServer::isListening() const {
    std::lock_guard lock(core->m);
    return !core->stopping && core->boundPort != 0;
}
std::uint16_t FtpServer::port() const {
    std::lock_guard lock(core->m);
    return core->stopping ? 0 : core->boundPort;
}

void FtpServer::setLoginCheck(LoginCheck check) {
    std::lock_guard lock(core->m);
    core->loginCheck = std::move(check);
}

bool FtpServer::checkLogin(const std::string& user, const std::string& password) const {
    LoginCheck check;
    {
        std::lock_guard lock(core->m);
        check = core->loginCheck;
    }
    return check && check(user, password);
}

void FtpServer::closeConnection(FtpConnection* connection) { core->remove(connection); }

std::size_t FtpServer::connectionCount() const {
    std::lock_guard lock(core->m);
    return core->connections.size();
}

void FtpServer::didReceiveFileListChanged() {
    if (auto o = notificationObject.lock()) o->didReceiveFileListChanged();
}

namespace {
std::string accountName(uid_t uid) {
    struct passwd pw{}, *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &res) == 0 && res) return res->pw_name;
    return std::to_string(uid);
}
std::string groupName(gid_t gid) {
    struct group gr{}, *res = nullptr;
    char buf[4096];
    if (::getgrgid_r(gid, &gr, buf, sizeof buf, &res) == 0 && res) return res->gr_name;
    return std::to_string(gid);
}
std::string permissions(mode_t mode) {
    std::string s;
    const char letters[] = {'r', 'w', 'x'};
    for (int bit = 8; bit >= 0; --bit) s += (mode & (1u << bit)) ? letters[(8 - bit) % 3] : '-';
    return s;
}
std::string listingDate(time_t t) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %02d %02d:%02d", months[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min);
    return buf;
}
}  // namespace

std::string FtpServer::createList(const std::string& folderPath) const {
    std::string lines;
    int count = 0;
    if (DIR* dir = ::opendir(folderPath.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name == "__InternalData__" || servers::isProtectedName(name)) continue;
            std::string path = folderPath + "/" + name;
            struct stat st{};
            if (::lstat(path.c_str(), &st) != 0) continue;
            bool folder = S_ISDIR(st.st_mode);
            int links = 1;
            if (folder) {
                links = 0;
                if (DIR* inner = ::opendir(path.c_str())) {
                    while (dirent* i = ::readdir(inner))
                        if (std::string_view(i->d_name) != "." && std::string_view(i->d_name) != "..") ++links;
                    ::closedir(inner);
                }
                links = std::max(links, 1);
            }
            lines += kit::text::format("%@%@ %5i %12@ %12@ %10qu %@ %@", std::string(folder ? "d" : "-"),
                                       permissions(st.st_mode), links, accountName(st.st_uid), groupName(st.st_gid),
                                       static_cast<std::uint64_t>(st.st_size), listingDate(st.st_mtime),
                                       kit::text::toNFC(name)) +
                     "\n";
            ++count;
        }
        ::closedir(dir);
    }
    return kit::text::format("total %d", count) + "\r\n" + lines;
}
