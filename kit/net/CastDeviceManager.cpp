#include "kit/net/CastDeviceManager.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

#include "kit/foundation/Crypto.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Timer.h"
#include "kit/net/CastMediaControlChannel.h"

namespace kit::net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

namespace {

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string payloadOf(const json& j) { return j.dump(); }

CastError error(int code, const char* description) { return CastError{code, description}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The socket: TLS over TCP on a thread of its own. It only moves framed messages; what they mean
// is the manager's business on the main thread.

struct CastDeviceManager::Link : std::enable_shared_from_this<Link> {
    asio::io_context ioc;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::unique_ptr<asio::ssl::stream<tcp::socket>> stream;
    asio::steady_timer deadline{ioc};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    std::array<char, 16384> buffer{};
    CastFrameReader reader;
    std::deque<std::string> outgoing;
    bool writing = false;
    bool up = false;       // the handshake is done
    bool closing = false;  // close once the messages still queued are written
    bool ended = false;
    std::weak_ptr<CastDeviceManager> owner;

    explicit Link(std::weak_ptr<CastDeviceManager> o) : owner(std::move(o)) {
        // Cast devices show self-signed certificates; see the class comment.
        tls.set_verify_mode(asio::ssl::verify_none);
        stream = std::make_unique<asio::ssl::stream<tcp::socket>>(ioc, tls);
    }

    // Runs fn with the manager on the main loop, while this is still the manager's link.
    template <class F>
    void toMain(F fn) {
        dispatchMain([o = owner, self = this, fn = std::move(fn)]() mutable {
            if (auto m = o.lock(); m && m->link.get() == self) fn(*m);
        });
    }

    void start(const std::string& address, std::uint16_t port) {
        work.emplace(ioc.get_executor());
        auto self = shared_from_this();
        boost::system::error_code ec;
        auto ip = asio::ip::make_address(address, ec);
        if (ec) {
            toMain([](CastDeviceManager& m) { m.linkFailed("bad address"); });
            return;
        }
        deadline.expires_after(std::chrono::seconds(10));
        deadline.async_wait([self](const boost::system::error_code& e) {
            if (e || self->up || self->ended) return;
            boost::system::error_code ignored;
            self->stream->lowest_layer().close(ignored);
        });
        stream->lowest_layer().async_connect(tcp::endpoint(ip, port), [self](const boost::system::error_code& e) {
            if (e) return self->fail(e.message());
            self->stream->async_handshake(asio::ssl::stream_base::client, [self](const boost::system::error_code& h) {
                if (h) return self->fail(h.message());
                self->up = true;
                self->deadline.cancel();
                self->toMain([](CastDeviceManager& m) { m.linkUp(); });
                self->read();
                self->writeNext();
            });
        });
        thread = std::thread([self] {
            pthread_setname_np(pthread_self(), "cast-link");
            self->ioc.run();
        });
    }

    void fail(const std::string& why) {
        if (ended) return;
        ended = true;
        const bool wasUp = up;
        toMain([wasUp, why](CastDeviceManager& m) {
            if (wasUp) m.lost(error(CastError::NetworkError, "The connection to the Cast device was lost."));
            else m.linkFailed(why);
        });
        shutdown();
    }

    void read() {
        auto self = shared_from_this();
        stream->async_read_some(asio::buffer(buffer), [self](const boost::system::error_code& e, std::size_t n) {
            if (e || self->ended) return self->fail(e ? e.message() : "closed");
            auto messages = self->reader.feed(std::string_view(self->buffer.data(), n));
            if (self->reader.failed()) return self->fail(self->reader.error());
            if (!messages.empty())
                self->toMain([messages = std::move(messages)](CastDeviceManager& m) {
                    for (const auto& message : messages) {
                        if (!m.link) return;  // a message closed the connection
                        m.received(message);
                    }
                });
            self->read();
        });
    }

    void write(std::string frame) {
        asio::post(ioc, [self = shared_from_this(), frame = std::move(frame)]() mutable {
            if (self->ended) return;
            self->outgoing.push_back(std::move(frame));
            self->writeNext();
        });
    }

    void writeNext() {
        if (writing || !up || ended) return;
        if (outgoing.empty()) {
            if (closing) shutdown();
            return;
        }
        writing = true;
        auto self = shared_from_this();
        asio::async_write(*stream, asio::buffer(outgoing.front()), [self](const boost::system::error_code& e, std::size_t) {
            self->writing = false;
            if (e) return self->fail(e.message());
            self->outgoing.pop_front();
            self->writeNext();
        });
    }

    // From the main thread: write what is queued, then close, and end the thread.
    void close() {
        asio::post(ioc, [self = shared_from_this()] {
            self->closing = true;
            if (!self->up || self->ended || (!self->writing && self->outgoing.empty())) {
                self->shutdown();
                return;
            }
            // A peer that takes nothing more does not hold the close up for long.
            self->deadline.expires_after(std::chrono::seconds(1));
            self->deadline.async_wait([self](const boost::system::error_code& e) {
                if (!e) self->shutdown();
            });
        });
        // A running thread ends once the close above has shut the link down (which lets the work
        // go there); the work is never touched from two threads.
        if (thread.joinable()) thread.join();
        else work.reset();
        // What was still queued when the thread ended (the close above among it) runs here, so
        // that no handler is left holding the link.
        ioc.restart();
        ioc.poll();
    }

    void shutdown() {
        ended = true;
        boost::system::error_code ignored;
        deadline.cancel();
        stream->lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
        stream->lowest_layer().close(ignored);
        work.reset();
    }
};

// ---------------------------------------------------------------------------------------------
// The protocol, on the main thread

std::shared_ptr<CastDeviceManager> CastDeviceManager::create(CastDevice device, std::string clientPackageName) {
    return std::shared_ptr<CastDeviceManager>(new CastDeviceManager(std::move(device), std::move(clientPackageName)));
}

CastDeviceManager::CastDeviceManager(CastDevice device, std::string clientPackageName)
    : target(std::move(device)), packageName(std::move(clientPackageName)) {
    auto bytes = randomBytes(4);
    std::uint32_t n = 0;
    for (auto b : bytes) n = n << 8 | b;
    senderID = "sender-" + std::to_string(n % 1000000);
}

CastDeviceManager::~CastDeviceManager() {
    delegate = nullptr;
    if (heartbeatTimer) heartbeatTimer->invalidate();
    if (launchTimer) launchTimer->invalidate();
    closeLink();
}

void CastDeviceManager::setHeartbeat(double intervalSeconds, double timeoutSeconds) {
    heartbeatInterval = intervalSeconds;
    heartbeatTimeout = timeoutSeconds;
}

void CastDeviceManager::connect() {
    if (state != State::Disconnected) return;
    state = State::Connecting;
    link = std::make_shared<Link>(weak_from_this());
    link->start(target.ipAddress, target.servicePort);
}

void CastDeviceManager::send(const std::string& destination, const std::string& nameSpace, const std::string& payload) {
    if (link) link->write(frameCastMessage({senderID, destination, nameSpace, payload}));
}

void CastDeviceManager::linkUp() {
    state = State::Connected;
    lastHeard = monotonicSeconds();
    send(kCastPlatformReceiver, kCastConnectionNamespace,
         payloadOf({{"type", "CONNECT"}, {"origin", json::object()}, {"userAgent", packageName}}));
    send(kCastPlatformReceiver, kCastReceiverNamespace, payloadOf({{"type", "GET_STATUS"}, {"requestId", nextRequestID()}}));
    heartbeatTimer = Timer::scheduled(heartbeatInterval, true, [w = weak_from_this()](Timer&) {
        if (auto m = w.lock()) m->heartbeat();
    });
    if (delegate) delegate->deviceManagerDidConnect(*this);
}

void CastDeviceManager::linkFailed(const std::string&) {
    closeLink();
    state = State::Disconnected;
    if (delegate)
        delegate->deviceManagerDidFailToConnectWithError(
            *this, error(CastError::NetworkError, "The connection to the Cast device failed."));
}

void CastDeviceManager::closeLink() {
    if (heartbeatTimer) heartbeatTimer->invalidate();
    heartbeatTimer.reset();
    if (launchTimer) launchTimer->invalidate();
    launchTimer.reset();
    launching.reset();
    application.reset();
    for (auto& w : channels)
        if (auto c = w.lock()) c->detached();
    channels.clear();
    if (auto l = std::move(link)) l->close();
}

void CastDeviceManager::lost(CastError why) {
    if (state == State::Disconnected) return;
    closeLink();
    state = State::Disconnected;
    if (delegate) delegate->deviceManagerDidDisconnectWithError(*this, why);
}

void CastDeviceManager::disconnect() {
    if (state == State::Disconnected) return;
    if (state == State::Connected) {
        if (application)
            send(application->transportID, kCastConnectionNamespace, payloadOf({{"type", "CLOSE"}}));
        send(kCastPlatformReceiver, kCastConnectionNamespace, payloadOf({{"type", "CLOSE"}}));
    }
    closeLink();
    state = State::Disconnected;
    // As the connection's other ends are told, later, on the main loop.
    dispatchMain([w = weak_from_this()] {
        if (auto m = w.lock(); m && m->delegate && m->state == State::Disconnected)
            m->delegate->deviceManagerDidDisconnectWithError(*m, std::nullopt);
    });
}

void CastDeviceManager::heartbeat() {
    if (state != State::Connected) return;
    if (monotonicSeconds() - lastHeard > heartbeatTimeout) {
        lost(error(CastError::Timeout, "The Cast device stopped answering."));
        return;
    }
    send(kCastPlatformReceiver, kCastHeartbeatNamespace, payloadOf({{"type", "PING"}}));
}

bool CastDeviceManager::launchApplication(const std::string& applicationID) {
    if (state != State::Connected) return false;
    const auto id = nextRequestID();
    launching = PendingLaunch{id, applicationID};
    send(kCastPlatformReceiver, kCastReceiverNamespace,
         payloadOf({{"type", "LAUNCH"}, {"appId", applicationID}, {"requestId", id}}));
    if (launchTimer) launchTimer->invalidate();
    launchTimer = Timer::scheduled(20, false, [w = weak_from_this(), id](Timer&) {
        if (auto m = w.lock()) m->launchTimedOut(id);
    });
    return true;
}

void CastDeviceManager::launchTimedOut(std::int64_t requestID) {
    if (!launching || launching->requestID != requestID) return;
    launching.reset();
    if (delegate)
        delegate->deviceManagerDidFailToConnectToApplicationWithError(
            *this, error(CastError::Timeout, "The receiver application did not start."));
}

bool CastDeviceManager::stopApplicationWithSessionID(const std::string& sessionID) {
    if (state != State::Connected || sessionID.empty()) return false;
    send(kCastPlatformReceiver, kCastReceiverNamespace,
         payloadOf({{"type", "STOP"}, {"sessionId", sessionID}, {"requestId", nextRequestID()}}));
    return true;
}

bool CastDeviceManager::addChannel(const std::shared_ptr<CastMediaControlChannel>& channel) {
    if (!channel) return false;
    channels.erase(std::remove_if(channels.begin(), channels.end(), [](const auto& w) { return w.expired(); }),
                   channels.end());
    channels.push_back(channel);
    channel->attach(weak_from_this());
    return true;
}

bool CastDeviceManager::sendToApplication(const std::string& nameSpace, const std::string& payload) {
    if (state != State::Connected || !application) return false;
    send(application->transportID, nameSpace, payload);
    return true;
}

void CastDeviceManager::received(const CastTextMessage& message) {
    lastHeard = monotonicSeconds();
    json body = json::parse(message.payload, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return;
    const std::string type = body.value("type", "");
    if (message.nameSpace == kCastHeartbeatNamespace) {
        if (type == "PING") send(message.sourceID, kCastHeartbeatNamespace, payloadOf({{"type", "PONG"}}));
        return;
    }
    if (message.nameSpace == kCastConnectionNamespace) {
        if (type != "CLOSE") return;
        if (message.sourceID == kCastPlatformReceiver) {
            lost(error(CastError::Disconnected, "The Cast device closed the connection."));
        } else if (application && message.sourceID == application->transportID) {
            application.reset();
            for (auto& w : channels)
                if (auto c = w.lock()) c->detached();
        }
        return;
    }
    if (message.nameSpace == kCastReceiverNamespace) {
        if (type == "RECEIVER_STATUS") {
            receiverStatus(message.payload);
        } else if ((type == "LAUNCH_ERROR" || type == "INVALID_REQUEST") && launching &&
                   (type == "LAUNCH_ERROR" || body.value("requestId", std::int64_t(0)) == launching->requestID)) {
            launching.reset();
            if (launchTimer) launchTimer->invalidate();
            if (delegate)
                delegate->deviceManagerDidFailToConnectToApplicationWithError(
                    *this, error(CastError::ApplicationNotFound, "The receiver application could not be launched."));
        }
        return;
    }
    if (application && message.sourceID == application->transportID) {
        auto copy = channels;
        for (auto& w : copy)
            if (auto c = w.lock(); c && message.nameSpace == kCastMediaNamespace) c->received(message.payload);
    }
}

void CastDeviceManager::receiverStatus(const std::string& payload) {
    json body = json::parse(payload, nullptr, false);
    const json* apps = nullptr;
    if (body.contains("status") && body["status"].is_object() && body["status"].contains("applications") &&
        body["status"]["applications"].is_array())
        apps = &body["status"]["applications"];
    std::vector<CastApplicationMetadata> running;
    if (apps)
        for (const auto& a : *apps) {
            if (!a.is_object()) continue;
            CastApplicationMetadata m;
            m.applicationID = a.value("appId", "");
            m.applicationName = a.value("displayName", "");
            m.sessionID = a.value("sessionId", "");
            m.transportID = a.value("transportId", "");
            m.statusText = a.value("statusText", "");
            if (a.contains("namespaces") && a["namespaces"].is_array())
                for (const auto& n : a["namespaces"])
                    if (n.is_object()) m.namespaces.push_back(n.value("name", ""));
            if (!m.transportID.empty()) running.push_back(std::move(m));
        }
    if (launching) {
        auto it = std::find_if(running.begin(), running.end(),
                               [&](const auto& m) { return m.applicationID == launching->applicationID; });
        if (it != running.end()) {
            launching.reset();
            if (launchTimer) launchTimer->invalidate();
            application = *it;
            send(application->transportID, kCastConnectionNamespace,
                 payloadOf({{"type", "CONNECT"}, {"origin", json::object()}, {"userAgent", packageName}}));
            auto meta = *application;
            if (delegate) delegate->deviceManagerDidConnectToCastApplication(*this, meta, meta.sessionID, true);
            if (delegate && application) delegate->deviceManagerDidReceiveStatusForApplication(*this, meta);
            return;
        }
    }
    if (!application) return;
    auto same = std::find_if(running.begin(), running.end(),
                             [&](const auto& m) { return m.sessionID == application->sessionID; });
    if (same == running.end()) {
        // Stopped by the device or another sender.
        application.reset();
        for (auto& w : channels)
            if (auto c = w.lock()) c->detached();
        return;
    }
    application = *same;
    auto meta = *application;
    if (delegate) delegate->deviceManagerDidReceiveStatusForApplication(*this, meta);
}

}  // namespace kit::net
