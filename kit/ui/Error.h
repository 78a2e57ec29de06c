#pragma once
#include <string>

namespace kit {

// An error as the toolkit's delegate calls report it (web view loads, mail).
struct Error {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
};

// The URL loading error domain and the codes the web view reports.
inline constexpr const char* URLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : long {
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorNotConnectedToInternet = -1009,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorUnknown = -1,
};
// The web kit's domain: "frame load interrupted" when a response cannot be shown as a page.
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";
inline constexpr long WebKitErrorFrameLoadInterrupted = 102;

}  // namespace kit
