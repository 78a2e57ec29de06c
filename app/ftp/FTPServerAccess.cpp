#include "app/ftp/FTPServerAccess.h"

#include "app/ftp/FTPTextEncoding.h"
#include "app/ftp/FileInfo.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/FTPRemoteFiles.h"

namespace ftp {

namespace {
kit::UserDefaults& defaults() { return kit::UserDefaults::standardUserDefaults(); }
}  // namespace

std::string Location::serverPart() const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return h + ":" + std::to_string(port);
}

std::string Location::url() const { return "ftp://" + serverPart() + kit::url::escapeBytes(rawPath, true); }

std::optional<Location> Location::parse(std::string_view location) {
    auto url = FileInfo::smartURLForString(location);
    if (!url || url->host().empty()) return std::nullopt;
    Location l;
    l.host = url->host();
    l.port = url->port().value_or(21);
    if (l.port <= 0 || l.port > 65535) return std::nullopt;
    l.rawPath = kit::url::unescapeBytes(url->path());
    if (l.rawPath.empty() || l.rawPath.front() != '/') l.rawPath = "/" + l.rawPath;
    return l;
}

std::optional<std::string> passiveModeValue(std::string_view address) {
    auto values = defaults().dictionaryForKey(kPassiveModeValues);
    if (values.isDictionary() && values.contains(address)) return values[std::string(address)].toText();
    // Written by earlier versions: a top-level setting named by the address.
    auto old = defaults().objectForKey(address);
    if (old.isString()) return old.toText();
    return std::nullopt;
}

bool isPassive(std::string_view address) { return passiveModeValue(address) != std::optional<std::string>("NO"); }

void setPassiveModeValue(std::string_view address, bool passive) {
    auto values = defaults().dictionaryForKey(kPassiveModeValues);
    if (!values.isDictionary()) values = kit::Value::dictionary();
    values[std::string(address)] = kit::Value(passive ? "YES" : "NO");
    defaults().setObject(kPassiveModeValues, values);
}

std::shared_ptr<kit::net::FTPRemoteFiles> filesFor(const Location& location, const std::string& userName,
                                                   const std::string& password, bool passive,
                                                   const std::string& encodingName) {
    kit::net::FTPRemoteFiles::Options o;
    o.passive = passive;
    o.decodeName = [encodingName](std::string_view raw) { return decodeName(raw, encodingName); };
    return std::make_shared<kit::net::FTPRemoteFiles>(location.host, location.port, userName, password, std::move(o));
}

}  // namespace ftp
