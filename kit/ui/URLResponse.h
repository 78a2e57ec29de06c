#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

// The answer a web view's engine got for a frame's page: its address (after redirects), status,
// media type and header fields as the server sent them.
struct URLResponse {
    std::string url;
    long statusCode = 0;
    std::string mimeType;  // "text/html", lower case, without parameters
    std::vector<std::pair<std::string, std::string>> headers;

    // The first field of that name, compared without regard to case.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;
    bool hasHeaderField(std::string_view name) const { return valueForHTTPHeaderField(name).has_value(); }
};

// The media type of a "Content-Type" value: lower case, without parameters and blanks.
std::string mimeTypeOfContentType(std::string_view contentType);

}  // namespace kit
