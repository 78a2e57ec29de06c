#include "app/webdav/DAVSession.h"

#include "app/webdav/WebDAVAsyncFileResponse.h"
#include "app/servers/StreamRelay.h"
#include "kit/foundation/RunLoop.h"

namespace {

std::optional<kit::net::WebDAVRemoteFiles::Options>& testOptions() {
    static std::optional<kit::net::WebDAVRemoteFiles::Options> options;
    return options;
}

}  // namespace

void DAVSession::setTestOptions(std::optional<kit::net::WebDAVRemoteFiles::Options> options) {
    testOptions() = std::move(options);
}

DAVSession::DAVSession(std::string rootURL, std::optional<Login> login)
    : root(std::move(rootURL)),
      credentials(std::move(login)),
      adapter(newFiles()),
      queue(std::make_unique<kit::OperationQueue>("WebDAV listing")) {}

std::shared_ptr<kit::net::WebDAVRemoteFiles> DAVSession::newFiles() const {
    return std::make_shared<kit::net::WebDAVRemoteFiles>(root, credentials,
                                                         testOptions().value_or(kit::net::WebDAVRemoteFiles::Options{}));
}

DAVSession::~DAVSession() {
    queue->cancelAllOperations();
    adapter->cancel();
    queue.reset();
}

std::shared_ptr<kit::Operation> DAVSession::list(const std::string& path, Listed done) {
    // The operation holds the adapter, never the session, so the session always ends on the
    // main loop.
    auto files = adapter;
    auto op = std::make_shared<std::weak_ptr<kit::Operation>>();
    auto operation = queue->addOperation([files, path, done = std::move(done), op](const kit::Operation& self) {
        kit::net::RemoteError error;
        auto entries = files->list(path, error);
        if (self.isCancelled()) return;
        kit::dispatchMain([done, entries = std::move(entries), error = std::move(error), op]() mutable {
            auto running = op->lock();
            if (running && running->isCancelled()) return;
            done(std::move(entries), std::move(error));
        });
    });
    *op = operation;
    return operation;
}

std::optional<std::string> DAVSession::playURL(const std::string& path) const {
    if (!credentials) return fileURL(path);
    WebDAVAsyncFileResponse::registerWithRelay();
    return StreamRelay::shared().urlForPlayer("webdav", WebDAVAsyncFileResponse::sourceFor(fileURL(path), *credentials));
}
