#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace kit::net {

// The body of a GET of an http, https or ftp URL (the phone's reading of a URL's contents),
// waiting at most `timeoutSeconds` and refusing bodies over `maxBytes`. Redirects are followed
// within the same schemes. Nothing on any failure, an HTTP status of 400 or above included.
std::optional<std::string> contentsOfURL(const std::string& url, double timeoutSeconds, std::size_t maxBytes);

}  // namespace kit::net
