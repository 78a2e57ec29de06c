#pragma once
#include <string>

#include "app/servers/MyHTTPConnection.h"
#include "kit/foundation/Value.h"

// The connection class of the casting file server: the upload page's connection whose replies
// carry what cast devices need, "Accept-Ranges", "Date" and a "Content-type" chosen by the file's
// extension.
class RendererHttpConnection : public MyHTTPConnection {
public:
    using MyHTTPConnection::MyHTTPConnection;

    void preprocessResponse(kit::net::HTTPHeaderFields& fields, kit::net::HTTPResponse& response) override;
    static std::string dateAsString(kit::Value::Date date);
    // The "Content-type" of a file path by its extension; "video/mp4" for any other.
    static std::string contentTypeForPath(const std::string& path);
};
