#include "app/ftp/LinkDelegate.h"

#include "app/ftp/FTPServerAccess.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/FTPRemoteFiles.h"

LinkDelegate::Answer LinkDelegate::lookUp(kit::net::RemoteFileSystem& files, const std::string& folderPath,
                                          const std::string& rawName, Listings* listings) {
    std::optional<std::vector<kit::net::RemoteEntry>> entries;
    auto known = listings ? listings->find(folderPath) : Listings::iterator();
    if (listings && known != listings->end()) {
        entries = known->second;
    } else {
        kit::net::RemoteError error;
        auto listed = files.list(folderPath, error);
        if (!error) entries = std::move(listed);
        if (listings) (*listings)[folderPath] = entries;
    }
    Answer a;
    if (!entries) return a;  // the listing failed: a folder
    // The name is compared as the server sent it; a later entry of the same name wins.
    for (const auto& e : *entries) {
        if (e.rawName != rawName) continue;
        a.infoData = e;
        a.outcome = e.isFolder() ? Outcome::FoundFolder : Outcome::FoundFile;
    }
    return a;
}

LinkDelegate::LinkDelegate(std::string serverPath, std::string userName, std::string passWord)
    : serverPath(std::move(serverPath)), userName(std::move(userName)), passWord(std::move(passWord)) {}

LinkDelegate::~LinkDelegate() {
    *alive = false;
    if (files) files->cancel();
    if (worker.joinable()) worker.join();
}

void LinkDelegate::start(std::function<void()> done) {
    if (worker.joinable()) worker.join();
    auto location = ftp::Location::parse(serverPath);
    if (!location) {
        answer = {Outcome::NoListing, std::nullopt};
        checking = false;
        kit::dispatchMain(std::move(done));
        return;
    }
    files = ftp::filesFor(*location, userName, passWord, ftp::isPassive(passiveModeString), ftpEncodingString);
    checking = true;
    std::weak_ptr<bool> weak = alive;
    worker = std::thread([this, weak, fs = files, folder = location->rawPath, name = fileName, done = std::move(done)] {
        auto a = lookUp(*fs, folder, name);
        kit::dispatchMain([this, weak, a = std::move(a), done] {
            if (!weak.lock()) return;
            // The answer is final before the flag clears.
            answer = a;
            checking = false;
            if (done) done();
        });
    });
}
