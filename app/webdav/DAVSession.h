#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Thread.h"
#include "kit/net/WebDAVRemoteFiles.h"

// One WebDAV server as the screens of a browser share it: its root URL (never with a login in
// it), the login, the adapter and one listing queue, whose thread lists for every screen of the
// server in turn. Results come back on the main loop.
class DAVSession {
public:
    using Login = kit::net::WebDAVRemoteFiles::Login;
    using Listed = std::function<void(std::vector<kit::net::RemoteEntry>, kit::net::RemoteError)>;

    // `rootURL`: "http(s)://host[:port][/path]" without user information or a trailing slash.
    DAVSession(std::string rootURL, std::optional<Login> login);
    ~DAVSession();  // drops the waiting listings and breaks off the running one
    DAVSession(const DAVSession&) = delete;
    DAVSession& operator=(const DAVSession&) = delete;

    const std::string& rootURL() const { return root; }
    const std::optional<Login>& login() const { return credentials; }
    std::shared_ptr<kit::net::WebDAVRemoteFiles> files() const { return adapter; }
    // An adapter of its own for the same server (a walk: its cancel then breaks off only its
    // own requests, never a screen's listing).
    std::shared_ptr<kit::net::WebDAVRemoteFiles> newFiles() const;

    // Lists the folder `path` ("/", "/Kids%20Films/") on the queue's thread; `done` runs on the
    // main loop, unless the operation was cancelled first.
    std::shared_ptr<kit::Operation> list(const std::string& path, Listed done);

    // The URL of the file at `path` with no login in it (downloads, "Copy URL").
    std::string fileURL(const std::string& path) const { return root + path; }
    // The URL the player is given: the file's own URL when the server needs no login, else the
    // stream relay's URL for it (which names it without the login); nothing when the relay does
    // not run.
    std::optional<std::string> playURL(const std::string& path) const;

    // Settings a test gives every session made after it (a certificate of its own).
    static void setTestOptions(std::optional<kit::net::WebDAVRemoteFiles::Options> options);

private:
    std::string root;
    std::optional<Login> credentials;
    std::shared_ptr<kit::net::WebDAVRemoteFiles> adapter;
    std::unique_ptr<kit::OperationQueue> queue;
};
