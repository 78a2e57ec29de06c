#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::net {

// Header fields in the order they were added; names compare without regard to case.
class HTTPHeaderFields {
public:
    // The first value of the field, or nothing.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }
    // Replaces every field of that name (keeping the first one's place), or appends it.
    void set(std::string_view name, std::string_view value);
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    const std::vector<std::pair<std::string, std::string>>& all() const { return fields; }
    bool empty() const { return fields.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> fields;
};

// One request as the connection read it: method, the URI as received (path and query), the
// version and the header fields.
struct HTTPMessage {
    std::string method;
    std::string uri;
    int versionMajor = 1;
    int versionMinor = 1;
    HTTPHeaderFields headers;

    std::optional<std::string> headerField(std::string_view name) const { return headers.value(name); }
    std::string version() const;  // "HTTP/1.1"
    // The URI's path (before "?"), still escaped, and its query (after the first "?"), if any.
    std::string path() const;
    std::optional<std::string> query() const;
};

// The query split at every "&", each item at its first "="; items without "=" or with an empty
// key are left out; keys and values percent-decoded as UTF-8; a value that does not decode is null.
std::map<std::string, std::optional<std::string>> parseQuery(std::string_view query);

// "Thu, 01 Jan 1970 00:00:00 GMT": the date text of HTTP header fields.
std::string httpDate(std::int64_t secondsSince1970);
std::string httpDateNow();

}  // namespace kit::net
