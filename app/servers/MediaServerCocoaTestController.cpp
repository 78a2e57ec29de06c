#include "app/servers/MediaServerCocoaTestController.h"

#include <unistd.h>

#include <random>

#include "app/servers/MediaRootAccess.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/InterfaceAddresses.h"
#include "kit/net/UPnPMediaServer.h"

namespace {
std::string newUUID() {
    std::random_device rd;
    std::uint64_t a = (std::uint64_t(rd()) << 32) | rd(), b = (std::uint64_t(rd()) << 32) | rd();
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x4000;           // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08llx-%04llx-%04llx-%04llx-%012llx", (unsigned long long)(a >> 32),
                  (unsigned long long)((a >> 16) & 0xFFFF), (unsigned long long)(a & 0xFFFF),
                  (unsigned long long)(b >> 48), (unsigned long long)(b & 0xFFFFFFFFFFFFull));
    return buf;
}

std::string deviceName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !*host) return "Quorivista";
    return host;
}
}  // namespace

MediaServerCocoaTestController::MediaServerCocoaTestController(std::string mediaRoot, std::string interface,
                                                               std::uint16_t port)
    : root(std::move(mediaRoot)), interfaceName(std::move(interface)) {
    auto& defaults = kit::UserDefaults::standardUserDefaults();
    auto stored = defaults.stringForKey(kUUIDKey);
    if (stored && !stored->empty()) {
        uuid = *stored;
    } else {
        uuid = newUUID();
        defaults.setObject(kUUIDKey, uuid);
    }
    name = kit::text::format("Quorivista - %@", deviceName());
    kit::net::UPnPMediaServer::Configuration config;
    config.friendlyName = name;
    config.uuid = uuid;
    config.interfaceName = interfaceName;
    config.port = port;
    config.descriptionFolder = kit::Paths::caches() + "/MediaServer";
    config.resolve = [r = root](std::string_view relative) { return servers::servedPath(r, relative); };
    config.isListed = [](std::string_view entry) { return !servers::isProtectedName(entry); };
    upnp = std::make_unique<kit::net::UPnPMediaServer>(std::move(config));
}

MediaServerCocoaTestController::~MediaServerCocoaTestController() = default;

void MediaServerCocoaTestController::performUPnPStarStop() {
    if (upnp->isRunning()) upnp->stop();
    else upnp->start();  // a failed start is not reported
}

bool MediaServerCocoaTestController::isRunning() const { return upnp->isRunning(); }
std::uint16_t MediaServerCocoaTestController::port() const { return upnp->port(); }
std::string MediaServerCocoaTestController::descriptionURL() const { return upnp->descriptionURL(); }

std::string MediaServerCocoaTestController::getMacAddress() const {
    auto mac = kit::net::macAddress(interfaceName);
    if (!mac) return "if_nametoindex failure";
    return kit::text::uppercaseASCII(*mac);
}
