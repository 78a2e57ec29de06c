#include "app/servers/StreamRelay.h"

#include "app/servers/ConvertHttp.h"
#include "app/servers/RelaySource.h"
#include "kit/foundation/Crypto.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/URL.h"
#include "kit/net/HTTPServer.h"

namespace {
constexpr std::string_view kKeychainService = "org.quorivista.relay";
constexpr std::string_view kKeychainAccount = "source-key";

std::string hex(const kit::Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
}  // namespace

StreamRelay& StreamRelay::shared() {
    static StreamRelay relay;
    return relay;
}

StreamRelay::StreamRelay() = default;
StreamRelay::~StreamRelay() = default;

bool StreamRelay::start() {
    if (loopback && loopback->isRunning()) return true;
    // The relay serves this machine's players: it listens on the loopback address only, and so is
    // announced on the loopback interface only.
    loopback = std::make_unique<kit::net::HTTPServer>();
    loopback->setType("_http._tcp.");
    loopback->setPort(wantedPort);
    loopback->setInterface(loopbackAddress);
    loopback->setEphemeralPort(anyPort);
    loopback->setConnectionClass<ConvertHttp>();
    return loopback->start();
}

void StreamRelay::stop() {
    endCasts();
    if (loopback) loopback->stop();
}

bool StreamRelay::isRunning() const { return loopback && loopback->isRunning(); }

std::uint16_t StreamRelay::port() const { return isRunning() ? loopback->port() : 0; }

std::string StreamRelay::escapeSource(std::string_view src) {
    return kit::url::percentEscape(src, "&#+=?[]").value_or(std::string());
}

std::string StreamRelay::keyFor(std::string_view protocol, std::string_view src) {
    if (secret.empty()) {
        auto stored = kit::Keychain::get(kKeychainService, kKeychainAccount);
        if (stored && stored->size() >= 32) {
            secret = *stored;
        } else {
            secret = hex(kit::randomBytes(32));
            kit::Keychain::set(kKeychainService, kKeychainAccount, secret);
        }
    }
    // The key tells nothing of the credentials without the secret, which never leaves this machine.
    return kit::sha1Hex(secret + "\n" + std::string(protocol) + "\n" + std::string(src)).substr(0, 32);
}

std::string StreamRelay::query(std::string_view protocol, std::string_view src) {
    auto split = relay::splitCredentials(protocol, src);
    std::string q = "protocol=" + escapeSource(protocol) + "&src=" + escapeSource(split.open);
    if (split.hadCredentials) {
        std::lock_guard lock(m);
        auto key = keyFor(protocol, src);
        keys[key] = Registered{std::string(protocol), std::string(src), split.open};
        q += "&key=" + key;
    }
    return q;
}

std::optional<std::string> StreamRelay::urlForPlayer(std::string_view protocol, std::string_view src) {
    if (!isRunning()) return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(port()) + "/readfile?" + query(protocol, src);
}

std::optional<std::string> StreamRelay::urlForCast(std::string_view protocol, std::string_view src,
                                                   const std::string& address) {
    if (!isRunning() || address.empty()) return std::nullopt;
    if (!network || !network->isRunning() || network->interface() != address) {
        if (network) network->stop();
        network = std::make_unique<kit::net::HTTPServer>();
        network->setPort(port());  // the same port when it is free there, else the next of the rule
        network->setEphemeralPort(anyPort);
        network->setInterface(address);
        network->setConnectionClass<ConvertHttp>();
        if (!network->start()) {
            network.reset();
            return std::nullopt;
        }
    }
    auto q = query(protocol, src);
    auto token = hex(kit::randomBytes(16));
    {
        std::lock_guard lock(m);
        tokens[token] = Registered{std::string(protocol), std::string(src), relay::splitCredentials(protocol, src).open};
    }
    std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    return "http://" + host + ":" + std::to_string(network->port()) + "/readfile?" + q + "&token=" + token;
}

void StreamRelay::endCasts() {
    {
        std::lock_guard lock(m);
        tokens.clear();
    }
    if (network) {
        network->stop();
        network.reset();
    }
}

std::optional<std::string> StreamRelay::sourceForKey(std::string_view protocol, std::string_view key,
                                                     std::string_view openSource) const {
    std::lock_guard lock(m);
    auto it = keys.find(key);
    if (it == keys.end() || it->second.protocol != protocol || it->second.openSource != openSource) return std::nullopt;
    return it->second.source;
}

bool StreamRelay::tokenAllows(std::string_view token, std::string_view protocol, std::string_view openSource) const {
    std::lock_guard lock(m);
    auto it = tokens.find(token);
    return it != tokens.end() && it->second.protocol == protocol && it->second.openSource == openSource;
}
