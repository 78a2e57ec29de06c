#pragma once
#include <string>
#include <string_view>

// Service types and domains are written "_smb._tcp." and "local." by the app, as the phone does;
// Avahi takes and gives them without the final dot.
namespace kit::net::dnssd {

inline std::string avahiName(std::string_view s) {
    while (!s.empty() && s.back() == '.') s.remove_suffix(1);
    return std::string(s);
}

inline std::string phoneName(std::string_view s) {
    std::string out = avahiName(s);
    if (!out.empty()) out += '.';
    return out;
}

}  // namespace kit::net::dnssd
