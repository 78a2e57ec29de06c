#include "kit/net/HTTPMessage.h"

#include <strings.h>

#include <chrono>

#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/URL.h"

namespace kit::net {

namespace {
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

void HTTPHeaderFields::set(std::string_view name, std::string_view value) {
    bool placed = false;
    for (auto it = fields.begin(); it != fields.end();) {
        if (sameName(it->first, name)) {
            if (!placed) {
                it->second = std::string(value);
                placed = true;
                ++it;
            } else {
                it = fields.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!placed) add(name, value);
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value) {
    fields.emplace_back(std::string(name), std::string(value));
}

void HTTPHeaderFields::remove(std::string_view name) {
    std::erase_if(fields, [&](const auto& f) { return sameName(f.first, name); });
}

std::string HTTPMessage::version() const {
    return "HTTP/" + std::to_string(versionMajor) + "." + std::to_string(versionMinor);
}

std::string HTTPMessage::path() const { return uri.substr(0, uri.find('?')); }

std::optional<std::string> HTTPMessage::query() const {
    auto q = uri.find('?');
    if (q == std::string::npos) return std::nullopt;
    return uri.substr(q + 1);
}

std::map<std::string, std::optional<std::string>> parseQuery(std::string_view query) {
    std::map<std::string, std::optional<std::string>> params;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        auto item = query.substr(start, end - start);
        auto eq = item.find('=');
        if (eq != std::string_view::npos && eq > 0) {
            auto key = url::percentUnescape(item.substr(0, eq));
            if (key && !key->empty()) params[*key] = url::percentUnescape(item.substr(eq + 1));
        }
        start = end + 1;
    }
    return params;
}

std::string httpDate(std::int64_t secondsSince1970) {
    // Formatters are not shared between threads; each server thread keeps its own, and the text
    // of the current second.
    thread_local DateFormatter formatter("EEE, dd MMM y HH:mm:ss 'GMT'", "GMT", "en_US");
    thread_local std::int64_t lastSecond = -1;
    thread_local std::string lastText;
    if (secondsSince1970 != lastSecond) {
        lastText = formatter.format(Value::Date{static_cast<double>(secondsSince1970)});
        lastSecond = secondsSince1970;
    }
    return lastText;
}

std::string httpDateNow() {
    using namespace std::chrono;
    return httpDate(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace kit::net
