#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/net/HTTPMessage.h"
#include "kit/net/HTTPResponse.h"

namespace kit::net {

class HTTPServer;
struct HTTPConnectionIO;

// One accepted connection of an HTTPServer; the base of every connection class of the app. It
// reads requests (keep-alive, pipelining), hands request bodies to processDataChunk in pieces,
// asks httpResponseForMethodURI for the response and sends it, with ranges, HEAD, chunked and
// streaming bodies, and files through sendfile. Everything here runs on the server's threads,
// one call at a time per connection; responseHasAvailableData and die may be called from any thread.
class HTTPConnection : public std::enable_shared_from_this<HTTPConnection> {
public:
    explicit HTTPConnection(HTTPServer& server);
    virtual ~HTTPConnection();
    HTTPConnection(const HTTPConnection&) = delete;
    HTTPConnection& operator=(const HTTPConnection&) = delete;

    // The owning server; valid while the server runs, which is whenever the connection's own
    // handlers run.
    HTTPServer& server() const { return *owner; }
    // The request being handled.
    const HTTPMessage& getRequest() const { return request; }
    // The request's query as a dictionary; nothing when the URL has no query.
    std::optional<std::map<std::string, std::optional<std::string>>> parseGetParams() const;
    std::string peerAddress() const;
    std::string localAddress() const;

    // The announced body length of the request being handled and how much of it has arrived.
    std::uint64_t requestContentLength = 0;
    std::uint64_t requestContentLengthReceived = 0;

    // A response whose readDataOfLength gave nothing has data now: sending resumes.
    void responseHasAvailableData();
    // Closes the connection: the response is told connectionDidClose and the server drops it.
    void die();

    // Override points of the connection classes.
    virtual bool supportsMethodAtPath(const std::string& method, const std::string& path);
    // The response for a request, or nothing for 404. The base serves the document root's file.
    virtual std::shared_ptr<HTTPResponse> httpResponseForMethodURI(const std::string& method, const std::string& uri);
    // Before the first piece of a request body arrives.
    virtual bool supportsPOSTWithSize(const std::string& path, std::uint64_t contentLength);
    // One piece of the request body (at most 32,768 bytes), in order.
    virtual void processDataChunk(std::string_view data);
    // The document root's file for a URI (escapes decoded, confined to the root, "index.html"
    // added to a URI that ends in "/"); nothing without a document root or outside it.
    virtual std::optional<std::string> filePathForURI(const std::string& uri);
    // The header fields of a reply beyond its framing: "Date", "Accept-Ranges", then the
    // response's own fields.
    virtual void preprocessResponse(HTTPHeaderFields& fields, HTTPResponse& response);

private:
    friend class HTTPServer;
    friend struct HTTPConnectionIO;
    HTTPServer* owner;
    HTTPMessage request;
    std::unique_ptr<HTTPConnectionIO> io;
};

}  // namespace kit::net
