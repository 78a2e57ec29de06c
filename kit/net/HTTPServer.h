#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kit::net {

class HTTPConnection;

// A listening HTTP server on threads of its own (Boost.Asio): accepts connections of its
// connection class, caps how many live at once, and publishes itself through Bonjour when it
// has a type. Start and stop it from one thread (the main thread), never from its own handlers.
class HTTPServer {
public:
    using ConnectionFactory = std::function<std::shared_ptr<HTTPConnection>(HTTPServer&)>;

    struct Limits {
        std::chrono::milliseconds idleTimeout{std::chrono::seconds(120)};  // no byte in or out while a
                                                                           // request is read or a reply written
        std::size_t maxConnections = 256;  // beyond this, accepting waits until one closes
        unsigned threads = 0;              // 0: up to 4, by the machine's cores
    };

    HTTPServer();
    virtual ~HTTPServer();  // stops
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // The folder the base connection serves files from; empty for none.
    void setDocumentRoot(const std::string& path);
    std::string documentRoot() const;
    // The folder the upload connections last listed (shared by all connections of the server).
    void setCurrentFolder(const std::string& path);
    std::string currentFolder() const;

    template <class Connection>
    void setConnectionClass() {
        setConnectionFactory([](HTTPServer& s) { return std::make_shared<Connection>(s); });
    }
    void setConnectionFactory(ConnectionFactory factory);

    // Bonjour: a type set ("_http._tcp.") publishes the server under name (the host name when
    // empty) in domain ("local.") while it runs.
    void setDomain(const std::string& domain);
    void setType(const std::string& type);
    void setName(const std::string& name);
    std::string domain() const;
    std::string type() const;
    std::string name() const;
    void setTXTRecordDictionary(const std::map<std::string, std::string>& txt);

    // The port asked for; 0 means 11111. When it is taken, 11111 is added (modulo 65536) until a
    // port can be bound; the sequence reaches 0, where the system picks a free port.
    void setPort(std::uint16_t port);
    // Binds a free port the system picks, whatever port was asked for (tests, benchmarks).
    void setEphemeralPort(bool ephemeral);
    // The port asked for before start; the port actually bound after it.
    std::uint16_t port() const;
    std::uint16_t listeningPort() const { return port(); }
    // The local address to listen on ("127.0.0.1", an interface's address); empty: every interface.
    void setInterface(const std::string& address);
    std::string interface() const;
    void setLimits(const Limits& limits);
    Limits limits() const;

    // False (with the reason in error) when no port could be bound.
    bool start(std::string* error = nullptr);
    bool stop();
    bool isRunning() const;
    std::size_t numberOfHTTPConnections() const;

    struct Core;

private:
    void applyTXTRecord();
    mutable std::mutex m;
    std::string root, folder, bonjourDomain = "local.", bonjourType, bonjourName, bindAddress;
    std::map<std::string, std::string> txtRecord;
    ConnectionFactory factory;
    std::uint16_t requestedPort = 0;
    std::uint16_t boundPort = 0;
    bool ephemeral = false;
    Limits lim;
    std::shared_ptr<Core> core;
};

}  // namespace kit::net
