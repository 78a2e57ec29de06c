#pragma once
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace kit {

// Where a login belongs: the scheme, host and port of the server and the realm it named. A
// credential is only ever used inside the space it was given for.
struct URLProtectionSpace {
    std::string protocol;  // "http", "https"
    std::string host;      // lower case
    int port = 0;          // the scheme's default when the URL names none
    std::string realm;
    std::string authenticationMethod;  // "Basic", "Digest", "NTLM", "Negotiate"

    // Scheme, host and port: the server a credential may go to.
    bool sameServer(const URLProtectionSpace& o) const {
        return protocol == o.protocol && host == o.host && port == o.port;
    }
    bool operator==(const URLProtectionSpace& o) const {
        return sameServer(o) && realm == o.realm && authenticationMethod == o.authenticationMethod;
    }
    bool operator<(const URLProtectionSpace& o) const {
        return std::tie(protocol, host, port, realm, authenticationMethod) <
               std::tie(o.protocol, o.host, o.port, o.realm, o.authenticationMethod);
    }
    // The server part of a URL as a space without realm ("http://a:8080/x" → http, a, 8080);
    // nothing for a URL without a host.
    static std::optional<URLProtectionSpace> serverOf(const std::string& url);
};

enum class URLCredentialPersistence { None, ForSession };

struct URLCredential {
    std::string user;
    std::string password;
    // None: for the request that asked only; ForSession: the engine may use it again for the
    // same space until the process ends.
    URLCredentialPersistence persistence = URLCredentialPersistence::None;
};

// A server's request for a login, from a web view's engine, answered once and not necessarily at
// once: useCredential or cancel (the page then shows what the server sent with its refusal).
// A challenge let go without an answer is cancelled.
class AuthenticationChallenge {
public:
    using Answer = std::function<void(std::optional<URLCredential>)>;
    AuthenticationChallenge(URLProtectionSpace space, int previousFailureCount, Answer answer)
        : space(std::move(space)), failures(previousFailureCount), reply(std::move(answer)) {}
    ~AuthenticationChallenge() { cancel(); }
    AuthenticationChallenge(const AuthenticationChallenge&) = delete;
    AuthenticationChallenge& operator=(const AuthenticationChallenge&) = delete;

    const URLProtectionSpace& protectionSpace() const { return space; }
    // How many logins for this request the server has refused already.
    int previousFailureCount() const { return failures; }
    bool isAnswered() const { return !reply; }

    void useCredential(URLCredential credential) { answer(std::move(credential)); }
    void cancel() { answer(std::nullopt); }

private:
    void answer(std::optional<URLCredential> c) {
        if (!reply) return;
        auto r = std::move(reply);
        reply = nullptr;
        r(std::move(c));
    }
    URLProtectionSpace space;
    int failures = 0;
    Answer reply;
};

}  // namespace kit
