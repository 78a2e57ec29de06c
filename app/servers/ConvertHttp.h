#pragma once
#include <memory>
#include <string>

#include "kit/net/HTTPConnection.h"

// A connection of the stream relay (port 12346): "GET /readfile?protocol=...&src=..." is answered
// with the bytes of the remote file the source names. The responses of each protocol come with
// its client; until one is there, its requests get 404.
class ConvertHttp : public kit::net::HTTPConnection {
public:
    explicit ConvertHttp(kit::net::HTTPServer& server) : kit::net::HTTPConnection(server) {}

    std::shared_ptr<kit::net::HTTPResponse> httpResponseForMethodURI(const std::string& method,
                                                                     const std::string& uri) override;
};
