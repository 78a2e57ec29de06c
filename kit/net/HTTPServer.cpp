#include "kit/net/HTTPServer.h"

#include <net/if.h>

#include <algorithm>
#include <boost/asio/post.hpp>

#include "kit/net/HTTPServerCore.h"
#include "kit/net/InterfaceAddresses.h"

namespace kit::net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// ---- Core: accepting and the list of live connections ----

void HTTPServer::Core::accept() {
    acceptor.async_accept(asio::make_strand(*ioc), [self = shared_from_this()](boost::system::error_code ec,
                                                                               tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
            // Out of descriptors or a connection reset before it was taken: try again shortly.
            self->retryTimer.expires_after(std::chrono::milliseconds(100));
            self->retryTimer.async_wait([self](boost::system::error_code e) {
                if (!e && self->acceptor.is_open()) self->accept();
            });
            return;
        }
        self->adopt(std::move(socket));
        std::lock_guard lock(self->m);
        if (self->stopping) return;
        if (self->connections.size() >= self->limits.maxConnections) self->acceptPaused = true;
        else asio::post(self->acceptStrand, [self] { self->accept(); });
    });
}

void HTTPServer::Core::adopt(tcp::socket socket) {
    std::shared_ptr<HTTPConnection> c;
    try {
        c = factory ? factory(*server) : std::make_shared<HTTPConnection>(*server);
    } catch (const std::exception&) {
        return;
    }
    c->io = std::make_unique<HTTPConnectionIO>(*c, shared_from_this(), std::move(socket));
    {
        std::lock_guard lock(m);
        if (stopping) return;
        connections.insert(c);
    }
    asio::post(c->io->socket.get_executor(), [c] { c->io->start(); });
}

void HTTPServer::Core::remove(HTTPConnection* connection) {
    std::lock_guard lock(m);
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        if (it->get() == connection) {
            connections.erase(it);
            break;
        }
    }
    if (acceptPaused && !stopping && connections.size() < limits.maxConnections) {
        acceptPaused = false;
        asio::post(acceptStrand, [self = shared_from_this()] { self->accept(); });
    }
}

// ---- HTTPServer ----

HTTPServer::HTTPServer() = default;

HTTPServer::~HTTPServer() { stop(); }

void HTTPServer::setDocumentRoot(const std::string& path) {
    std::lock_guard lock(m);
    root = path;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
}
std::string HTTPServer::documentRoot() const {
    std::lock_guard lock(m);
    return root;
}
void HTTPServer::setCurrentFolder(const std::string& path) {
    std::lock_guard lock(m);
    folder = path;
}
std::string HTTPServer::currentFolder() const {
    std::lock_guard lock(m);
    return folder;
}
void HTTPServer::setConnectionFactory(ConnectionFactory f) {
    std::lock_guard lock(m);
    factory = std::move(f);
}
void HTTPServer::setDomain(const std::string& d) {
    std::lock_guard lock(m);
    bonjourDomain = d;
}
void HTTPServer::setType(const std::string& t) {
    std::lock_guard lock(m);
    bonjourType = t;
}
void HTTPServer::setName(const std::string& n) {
    std::lock_guard lock(m);
    bonjourName = n;
}
std::string HTTPServer::domain() const {
    std::lock_guard lock(m);
    return bonjourDomain;
}
std::string HTTPServer::type() const {
    std::lock_guard lock(m);
    return bonjourType;
}
std::string HTTPServer::name() const {
    std::lock_guard lock(m);
    return bonjourName;
}
void HTTPServer::setTXTRecordDictionary(const std::map<std::string, std::string>& txt) {
    {
        std::lock_guard lock(m);
        txtRecord = txt;
    }
    applyTXTRecord();
}
void HTTPServer::applyTXTRecord() {
    std::lock_guard lock(m);
    if (core && core->bonjour) core->bonjour->setTXTRecord(txtRecord);
}
void HTTPServer::setPort(std::uint16_t p) {
    std::lock_guard lock(m);
    requestedPort = p;
}
void HTTPServer::setEphemeralPort(bool e) {
    std::lock_guard lock(m);
    ephemeral = e;
}
std::uint16_t HTTPServer::port() const {
    std::lock_guard lock(m);
    return core ? boundPort : requestedPort;
}
void HTTPServer::setInterface(const std::string& address) {
    std::lock_guard lock(m);
    bindAddress = address;
}
std::string HTTPServer::interface() const {
    std::lock_guard lock(m);
    return bindAddress;
}
void HTTPServer::setLimits(const Limits& l) {
    std::lock_guard lock(m);
    lim = l;
}
HTTPServer::Limits HTTPServer::limits() const {
    std::lock_guard lock(m);
    return lim;
}
bool HTTPServer::isRunning() const {
    std::lock_guard lock(m);
    return core != nullptr;
}
std::size_t HTTPServer::numberOfHTTPConnections() const {
    std::lock_guard lock(m);
    if (!core) return 0;
    std::lock_guard lock2(core->m);
    return core->connections.size();
}

bool HTTPServer::start(std::string* error) {
    std::unique_lock lock(m);
    if (core) return true;
    auto k = std::make_shared<Core>();
    k->server = this;
    k->limits = lim;
    k->factory = factory;

    boost::system::error_code ec;
    auto address = bindAddress.empty() ? asio::ip::address(asio::ip::address_v4::any())
                                       : asio::ip::make_address(bindAddress, ec);
    if (ec) {
        if (error) *error = "bad address " + bindAddress;
        return false;
    }
    // 0 means 11111; a port that cannot be bound is followed by the port 11111 higher (modulo
    // 65536), which reaches 0 (any free port) within six steps from the usual starts.
    std::uint32_t p = ephemeral ? 0 : (requestedPort == 0 ? 11111 : requestedPort);
    std::string lastError;
    bool bound = false;
    for (int attempt = 0; attempt < 65536 && !bound; ++attempt) {
        tcp::acceptor& a = k->acceptor;
        ec.clear();
        a.open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
        if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) a.bind(tcp::endpoint(address, static_cast<std::uint16_t>(p)), ec);
        if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) {
            bound = true;
            break;
        }
        lastError = ec.message();
        boost::system::error_code ignored;
        a.close(ignored);
        if (p == 0) break;  // not even a free port: the address itself cannot be used
        p = (p + 11111) % 65536;
    }
    if (!bound) {
        if (error) *error = lastError;
        return false;
    }
    boundPort = k->acceptor.local_endpoint(ec).port();

    unsigned n = lim.threads ? lim.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    k->work.emplace(k->ioc->get_executor());
    for (unsigned i = 0; i < n; ++i) k->threads.emplace_back("qv-http", [ioc = k->ioc] { ioc->run(); });
    asio::post(k->acceptStrand, [k] { k->accept(); });

    if (!bonjourType.empty()) {
        // A server bound to one address is published on that address's interface only.
        int ifindex = 0;
        if (!bindAddress.empty())
            for (const auto& a : allAddresses())
                if (a.address == address.to_string()) ifindex = static_cast<int>(::if_nametoindex(a.interface.c_str()));
        k->bonjour = std::make_unique<BonjourPublisher>(bonjourName, bonjourType, bonjourDomain, boundPort, txtRecord,
                                                        ifindex);
    }
    core = std::move(k);
    return true;
}

bool HTTPServer::stop() {
    std::shared_ptr<Core> k;
    {
        std::lock_guard lock(m);
        k = std::move(core);
    }
    if (!k) return true;
    k->bonjour.reset();
    std::vector<std::shared_ptr<HTTPConnection>> live;
    {
        std::lock_guard lock(k->m);
        k->stopping = true;
        live.assign(k->connections.begin(), k->connections.end());
    }
    asio::post(k->acceptStrand, [k] {
        boost::system::error_code ec;
        k->retryTimer.cancel();
        k->acceptor.close(ec);
    });
    for (auto& c : live) c->die();
    k->work.reset();
    for (auto& t : k->threads) t.join();
    {
        std::lock_guard lock(k->m);
        k->drained = true;
    }
    // What was posted while the threads wound down runs here, so no handler (and no connection
    // it holds) is left in the queue.
    k->ioc->restart();
    k->ioc->poll();
    std::lock_guard lock(k->m);
    k->connections.clear();
    return true;
}

}  // namespace kit::net
