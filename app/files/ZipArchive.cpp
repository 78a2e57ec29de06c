#include "app/files/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/files/FilePlacing.h"
#include "app/files/ZipWriter.h"
#include "kit/foundation/Handle.h"
#include "kit/foundation/Text.h"

namespace files {

namespace {
namespace fs = std::filesystem;

using UnzipHandle = kit::Handle<void, unzClose>;

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kMaxLinkTarget = 4096;
constexpr unsigned long kHostUnix = 3;

std::time_t entryTime(const unz_file_info64& info) {
    struct tm t{};
    t.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    t.tm_min = static_cast<int>(info.tmu_date.tm_min);
    t.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    t.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    t.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    t.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    t.tm_isdst = -1;  // zip times are local times
    return std::mktime(&t);
}

enum class Step { Next, Stop };

// Reads the current entry whole into `out` (links) or into a pending file; false on any damage.
template <class Sink>
bool readEntry(void* zf, Sink sink) {
    if (unzOpenCurrentFile(zf) != UNZ_OK) return false;
    std::vector<char> buffer(kBufferSize);
    int n;
    bool ok = true;
    while ((n = unzReadCurrentFile(zf, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    // Closing checks the CRC once the entry was read to its end.
    int closed = unzCloseCurrentFile(zf);
    return ok && n == 0 && closed == UNZ_OK;
}

Step extractEntry(void* zf, ExtractionFolder& folder) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Step::Stop;
    std::string name(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zf, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return Step::Stop;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (info.flag & 1) return Step::Stop;  // encrypted: there is no password to give

    unsigned mode = (info.version >> 8) == kHostUnix ? static_cast<unsigned>(info.external_fa >> 16) : 0;
    using S = ExtractionFolder::Status;
    S status;
    if (name.back() == '/' || S_ISDIR(mode)) {
        status = folder.makeDirectory(name);
    } else if (S_ISLNK(mode)) {
        std::string target;
        bool ok = readEntry(zf, [&](const char* bytes, std::size_t size) {
            target.append(bytes, size);
            return target.size() <= kMaxLinkTarget;
        });
        if (!ok) return Step::Stop;
        status = folder.makeSymbolicLink(name, target);
    } else {
        auto file = folder.beginFile(name, status);
        if (!file) return status == S::Refused ? Step::Next : Step::Stop;
        if (!readEntry(zf, [&](const char* bytes, std::size_t size) { return file->write(bytes, size); }))
            return Step::Stop;  // the unfinished file goes with `file`
        status = file->commit(entryTime(info));
    }
    return status == S::Failed ? Step::Stop : Step::Next;
}

bool addTree(ZipWriter& zip, const fs::path& source, const fs::path& leaveOut) {
    std::error_code ec;
    auto status = fs::symlink_status(source, ec);
    if (ec) return false;
    auto addRegular = [&](const fs::path& path, const std::string& name) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return false;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = zip.beginFile(name, st.st_mode & 0777, st.st_mtime);
        std::vector<char> buffer(kBufferSize);
        ssize_t n = 0;
        while (ok && (n = ::read(fd, buffer.data(), buffer.size())) > 0) ok = zip.write(buffer.data(), static_cast<std::size_t>(n));
        ::close(fd);
        return ok && n == 0 && zip.endFile();
    };
    if (fs::is_regular_file(status)) return addRegular(source, source.filename().string());
    if (!fs::is_directory(status)) return false;

    // Sorted, so the same folder always gives the same archive.
    std::vector<fs::path> items;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        if (it->path() != leaveOut) items.push_back(it->path());
    if (ec) return false;
    std::sort(items.begin(), items.end());
    for (auto& path : items) {
        std::string name = path.lexically_relative(source).generic_string();
        auto st = fs::symlink_status(path, ec);
        if (ec) return false;
        if (fs::is_directory(st)) {
            struct stat s;
            if (::lstat(path.c_str(), &s) != 0 || !zip.addDirectory(name, s.st_mtime)) return false;
        } else if (fs::is_regular_file(st)) {
            if (!addRegular(path, name)) return false;
        }
    }
    return true;
}
}  // namespace

ExtractionResult ZipArchive::extract(const std::string& archivePath, const std::string& targetFolder) {
    ExtractionResult result;
    UnzipHandle zf(unzOpen64(archivePath.c_str()));
    if (!zf) return result;
    result.opened = true;
    ExtractionFolder folder(targetFolder);
    int rc = unzGoToFirstFile(zf.get());
    bool stopped = false;
    while (rc == UNZ_OK) {
        if (extractEntry(zf.get(), folder) == Step::Stop) {
            stopped = true;
            break;
        }
        rc = unzGoToNextFile(zf.get());
    }
    result.complete = !stopped && rc == UNZ_END_OF_LIST_OF_FILE;
    result.written = folder.written();
    result.refused = folder.refused();
    return result;
}

bool ZipArchive::create(const std::string& archivePath, const std::string& sourcePath) {
    std::error_code ec;
    if (fs::symlink_status(archivePath, ec).type() != fs::file_type::not_found) return false;
    std::string temp = kit::text::appendingPathComponent(
        kit::text::deletingLastPathComponent(archivePath), hiddenTemporaryName(kit::text::lastPathComponent(archivePath)));
    bool ok;
    {
        ZipWriter zip(temp);
        ok = zip.isOpen() && addTree(zip, sourcePath, temp);
        ok = zip.close() && ok;
    }
    if (ok) ok = renameWithoutReplacing(AT_FDCWD, temp, AT_FDCWD, archivePath);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace files
