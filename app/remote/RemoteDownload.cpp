#include "app/remote/RemoteDownload.h"

#include <cstdio>
#include <vector>

#include "app/remote/LocalNames.h"
#include "kit/foundation/Crypto.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Text.h"

namespace remote {

namespace {

using kit::FileManager;
using kit::net::RemoteError;
using K = RemoteError::Kind;

constexpr std::size_t kReadSize = 512000;
constexpr long kMaxNumber = 100000;

// Where the tag goes when the file system has no extended attributes: a hidden file beside it.
std::string tagFile(const std::string& partialPath) {
    auto slash = partialPath.rfind('/');
    return partialPath.substr(0, slash + 1) + "." + partialPath.substr(slash + 1) + ".source";
}

bool writeTag(const std::string& partialPath, const std::string& tag) {
    if (FileManager::setExtendedAttribute(partialPath, RemoteDownload::kSourceAttribute, tag)) return true;
    return FileManager::createFile(tagFile(partialPath), tag);
}

void dropTag(const std::string& path, const std::string& partialPath) {
    FileManager::removeExtendedAttribute(path, RemoteDownload::kSourceAttribute);
    FileManager::removeItem(tagFile(partialPath));
}

bool isRegularFile(const std::string& path) {
    auto a = FileManager::attributesOfItem(path);
    return a && a->type == kit::FileAttributes::Type::Regular;
}

}  // namespace

std::string DownloadNaming::numberedName(long n, const std::string& name) const {
    if (n == 0) return name;
    return numbered ? numbered(n, name) : std::to_string(n) + "_" + name;
}

RemoteDownload::RemoteDownload(std::shared_ptr<kit::net::RemoteFileSystem> files, DownloadItem item, std::string folder,
                               DownloadNaming naming)
    : files(std::move(files)), what(std::move(item)), folder(std::move(folder)), naming(std::move(naming)) {
    if (what.size) total = static_cast<std::int64_t>(*what.size);
}

std::optional<std::string> RemoteDownload::partialTag(const std::string& partialPath) {
    if (auto a = FileManager::extendedAttribute(partialPath, kSourceAttribute)) return a;
    return FileManager::readFile(tagFile(partialPath));
}

RemoteDownload::Choice RemoteDownload::chooseName(const std::string& folder, const std::string& name,
                                                  const std::string& tag, const DownloadNaming& naming) {
    for (long n = 0; n < kMaxNumber; ++n) {
        auto candidate = naming.numberedName(n, name);
        auto final = folder + "/" + candidate;
        if (FileManager::attributesOfItem(final)) continue;
        auto partial = final + naming.partialSuffix;
        if (!FileManager::attributesOfItem(partial)) return {candidate, false};
        // Another source's partial file (or something that is no plain file) is left alone.
        if (isRegularFile(partial) && partialTag(partial) == tag) return {candidate, true};
    }
    return {naming.numberedName(kMaxNumber, name), false};
}

std::optional<std::uint64_t> RemoteDownload::bytesTotal() const {
    auto t = total.load();
    if (t < 0) return std::nullopt;
    return static_cast<std::uint64_t>(t);
}

std::string RemoteDownload::saveName() const {
    std::lock_guard lock(m);
    return chosen;
}

kit::net::RemoteError RemoteDownload::error() const {
    std::lock_guard lock(m);
    return lastError;
}

void RemoteDownload::pause() {
    pausing = true;
    std::lock_guard lock(m);
    if (reader) reader->cancel();
}

void RemoteDownload::cancel() {
    cancelling = true;
    std::lock_guard lock(m);
    if (reader) reader->cancel();
}

RemoteDownload::Outcome RemoteDownload::stop(Outcome o) {
    std::lock_guard lock(m);
    reader.reset();
    return o;
}

RemoteDownload::Outcome RemoteDownload::fail(RemoteError e) {
    if (cancelling.load()) return stop(Outcome::Cancelled);
    if (pausing.load()) return stop(Outcome::Paused);
    {
        std::lock_guard lock(m);
        lastError = std::move(e);
    }
    return stop(Outcome::Failed);
}

RemoteDownload::Outcome RemoteDownload::run() {
    if (cancelling.load()) return Outcome::Cancelled;
    if (pausing.load()) return Outcome::Paused;
    if (!FileManager::fileExists(folder) && !FileManager::createDirectory(folder, true))
        return fail(RemoteError::of(K::Failed, "the download folder cannot be made"));

    std::string identity = files->sourceIdentity(what.path) + "\n" + (what.size ? std::to_string(*what.size) : "");
    std::string tag = kit::sha1Hex(identity);
    auto choice = chooseName(folder, safeLocalName(what.name), tag, naming);
    {
        std::lock_guard lock(m);
        chosen = choice.name;
    }
    std::string partial = folder + "/" + choice.name + naming.partialSuffix;
    if (!choice.resume) {
        if (!FileManager::createFile(partial) || !writeTag(partial, tag))
            return fail(RemoteError::of(K::Failed, "the partial file cannot be written"));
    }
    std::uint64_t offset = FileManager::attributesOfItem(partial) ? FileManager::attributesOfItem(partial)->size : 0;
    bool restart = what.size && offset > *what.size;  // longer than the file: not a part of it
    if (restart) offset = 0;
    done = offset;

    std::unique_ptr<kit::net::RemoteReader> opened;
    if (!(what.size && offset == *what.size)) {
        RemoteError err;
        opened = files->open(what.path, offset, err);
        if (!opened) return fail(err ? err : RemoteError::of(K::Failed, "the file cannot be opened"));
        if (opened->position() != offset) {
            // The server sends the whole file for a range: the partial file is written again.
            if (opened->position() != 0) return fail(RemoteError::of(K::Protocol, "the server answered another range"));
            restart = true;
            offset = 0;
            done = 0;
        }
        if (auto s = opened->size()) {
            total = static_cast<std::int64_t>(*s);
            if (offset > *s) {  // the server's file is shorter than what we have: start again
                opened.reset();
                restart = true;
                offset = 0;
                done = 0;
                opened = files->open(what.path, 0, err);
                if (!opened) return fail(err ? err : RemoteError::of(K::Failed, "the file cannot be opened"));
            }
        }
        std::lock_guard lock(m);
        reader = std::move(opened);
        if (cancelling.load() || pausing.load()) reader->cancel();
    }

    std::FILE* out = std::fopen(partial.c_str(), restart ? "wb" : "ab");
    if (!out) return fail(RemoteError::of(K::Failed, "the partial file cannot be opened"));
    std::vector<std::byte> buf(kReadSize);
    RemoteError readError;
    bool writeFailed = false;
    kit::net::RemoteReader* r = nullptr;
    {
        std::lock_guard lock(m);
        r = reader.get();
    }
    while (r && !cancelling.load() && !pausing.load()) {
        auto n = r->read(buf, readError);
        if (readError || n == 0) break;
        if (std::fwrite(buf.data(), 1, n, out) != n) {
            writeFailed = true;
            break;
        }
        done += n;
    }
    bool closed = std::fclose(out) == 0;
    if (cancelling.load()) return stop(Outcome::Cancelled);
    if (pausing.load()) return stop(Outcome::Paused);
    if (writeFailed || !closed) return fail(RemoteError::of(K::Failed, "the partial file cannot be written"));
    if (readError) return fail(readError);
    stop(Outcome::Finished);

    // Whole or not at all: a transfer that ended before the file's size is no finished file.
    auto size = FileManager::attributesOfItem(partial) ? FileManager::attributesOfItem(partial)->size : 0;
    if (auto t = bytesTotal(); t && size != *t)
        return fail(RemoteError::of(K::Network, "the transfer ended at " + std::to_string(size) + " of " +
                                                    std::to_string(*t) + " bytes"));
    // A file that appeared under the final name meanwhile is kept: this one takes the next free name.
    auto finalName = choice.name;
    for (long n = 1; FileManager::attributesOfItem(folder + "/" + finalName) && n < kMaxNumber; ++n)
        finalName = naming.numberedName(n, safeLocalName(what.name));
    if (!FileManager::moveItem(partial, folder + "/" + finalName))
        return fail(RemoteError::of(K::Failed, "the finished file cannot be renamed"));
    dropTag(folder + "/" + finalName, partial);
    {
        std::lock_guard lock(m);
        chosen = finalName;
    }
    return Outcome::Finished;
}

}  // namespace remote
