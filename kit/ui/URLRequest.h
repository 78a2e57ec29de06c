#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

enum class URLRequestCachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData, ReturnCacheDataElseLoad,
                                   ReturnCacheDataDontLoad };

// A request to load a URL (the web view's loads and navigations).
struct URLRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutInterval = 60;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    // For a frame inside a page: the page's address. Empty for the page itself (and where the
    // engine does not tell).
    std::string mainDocumentURL;

    static URLRequest requestWithURL(std::string url) {
        URLRequest r;
        r.url = std::move(url);
        return r;
    }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const;
    void setValueForHTTPHeaderField(std::string value, std::string_view name);
};

}  // namespace kit
