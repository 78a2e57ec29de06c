#include "app/files/ExtractionFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/files/FileNaming.h"
#include "app/files/FilePlacing.h"
#include "kit/foundation/Text.h"

namespace files {

namespace {
constexpr int kMaxFreeNames = 10000;

class Fd {
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    void reset(int other) {
        if (fd >= 0) ::close(fd);
        fd = other;
    }

private:
    int fd;
};

std::string joined(const std::vector<std::string>& components, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '/';
        out += components[i];
    }
    return out;
}

// The name of the n-th candidate for an item called `name`: the name itself, then "name-1.ext"...
std::string candidateName(const std::string& name, int n) {
    if (n == 0) return name;
    return numberedPath(kit::text::deletingPathExtension(name), n, kit::text::pathExtension(name));
}

}  // namespace

ExtractionFolder::ExtractionFolder(std::string path) : root(std::move(path)) {}

ExtractionFolder::~ExtractionFolder() {
    if (rootFd >= 0) ::close(rootFd);
}

std::optional<std::vector<std::string>> ExtractionFolder::relativeComponents(std::string_view entryName) {
    if (entryName.empty() || entryName.front() == '/' || !kit::text::isValidUTF8(entryName) ||
        entryName.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> out;
    for (auto& part : kit::text::split(entryName, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        out.push_back(part);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

ExtractionFolder::Status ExtractionFolder::refuseEntry() {
    ++refusedCount;
    return Status::Refused;
}

bool ExtractionFolder::openRoot() {
    if (rootFd >= 0) return true;
    if (rootFailed) return false;
    if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) {
        rootFailed = true;
        return false;
    }
    // The folder itself must be a folder, not a link to somewhere else.
    rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    rootFailed = rootFd < 0;
    return !rootFailed;
}

int ExtractionFolder::openParent(const std::vector<std::string>& components, bool create, Status& status) {
    if (!openRoot()) {
        status = Status::Failed;
        return -1;
    }
    Fd dir(::dup(rootFd));
    if (dir.get() < 0) {
        status = Status::Failed;
        return -1;
    }
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const char* name = components[i].c_str();
        if (create && ::mkdirat(dir.get(), name, 0777) != 0 && errno != EEXIST) {
            status = Status::Failed;
            return -1;
        }
        int next = ::openat(dir.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A link or a file stands where a folder should be: nothing is written through it.
            status = (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) ? refuseEntry() : Status::Failed;
            return -1;
        }
        dir.reset(next);
    }
    return dir.release();
}

template <class Make>
std::optional<std::string> ExtractionFolder::placeUnderFreeName(const std::string& name, Make make) {
    for (int n = 0; n < kMaxFreeNames; ++n) {
        std::string candidate = candidateName(name, n);
        if (make(candidate)) return candidate;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

ExtractionFolder::Status ExtractionFolder::makeDirectory(std::string_view entryName) {
    auto components = relativeComponents(entryName);
    if (!components) return refuseEntry();
    components->push_back(".");  // walks (and makes) every component as a parent folder
    Status status = Status::Written;
    Fd dir(openParent(*components, true, status));
    if (dir.get() < 0) return status;
    ++writtenCount;
    return Status::Written;
}

ExtractionFolder::Status ExtractionFolder::makeSymbolicLink(std::string_view entryName, std::string_view linkTarget) {
    auto components = relativeComponents(entryName);
    if (!components || linkTarget.empty() || linkTarget.front() == '/' || !kit::text::isValidUTF8(linkTarget) ||
        linkTarget.find('\0') != std::string_view::npos)
        return refuseEntry();
    // Where the link leads, worked out from the link's own folder without touching the disk.
    std::vector<std::string> resolved(components->begin(), components->end() - 1);
    for (auto& part : kit::text::split(linkTarget, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (resolved.empty()) return refuseEntry();  // out of the folder
            resolved.pop_back();
        } else {
            resolved.push_back(part);
        }
    }
    // A link back to the folder holding it (or further up) would make an endless tree.
    bool ancestorOrSelf = resolved.size() <= components->size() &&
                          std::equal(resolved.begin(), resolved.end(), components->begin());
    if (ancestorOrSelf) return refuseEntry();

    Status status = Status::Written;
    Fd dir(openParent(*components, true, status));
    if (dir.get() < 0) return status;
    std::string target(linkTarget);
    auto used = placeUnderFreeName(components->back(), [&](const std::string& candidate) {
        return ::symlinkat(target.c_str(), dir.get(), candidate.c_str()) == 0;
    });
    if (!used) return Status::Failed;
    placed[joined(*components, components->size())] = joined(*components, components->size() - 1) +
                                                       (components->size() > 1 ? "/" : "") + *used;
    ++writtenCount;
    return Status::Written;
}

ExtractionFolder::Status ExtractionFolder::makeHardLink(std::string_view entryName,
                                                        std::string_view existingEntryName) {
    auto components = relativeComponents(entryName);
    auto source = relativeComponents(existingEntryName);
    if (!components || !source) return refuseEntry();
    // The file written for that entry, which may carry a numbered name.
    if (auto it = placed.find(joined(*source, source->size())); it != placed.end())
        source = relativeComponents(it->second);
    if (!source) return refuseEntry();

    Status status = Status::Written;
    Fd sourceDir(openParent(*source, false, status));
    if (sourceDir.get() < 0) return status;
    struct stat st;
    // Only a regular file: a second name for a relative link would lead somewhere else.
    if (::fstatat(sourceDir.get(), source->back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return refuseEntry();
    Fd dir(openParent(*components, true, status));
    if (dir.get() < 0) return status;
    auto used = placeUnderFreeName(components->back(), [&](const std::string& candidate) {
        return ::linkat(sourceDir.get(), source->back().c_str(), dir.get(), candidate.c_str(), 0) == 0;
    });
    if (!used) return Status::Failed;
    ++writtenCount;
    return Status::Written;
}

std::unique_ptr<ExtractionFolder::PendingFile> ExtractionFolder::beginFile(std::string_view entryName,
                                                                           Status& status) {
    auto components = relativeComponents(entryName);
    if (!components) {
        status = refuseEntry();
        return nullptr;
    }
    status = Status::Written;
    Fd dir(openParent(*components, true, status));
    if (dir.get() < 0) return nullptr;

    std::unique_ptr<PendingFile> file(new PendingFile());
    file->owner = this;
    file->name = components->back();
    file->entryKey = joined(*components, components->size());
    file->parentRelative = joined(*components, components->size() - 1);
    file->fd = ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file->fd < 0) {
        // No unnamed files here: a hidden temporary name, removed again unless committed.
        file->tempName = hiddenTemporaryName(file->name);
        file->fd = ::openat(dir.get(), file->tempName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                            0666);
        if (file->fd < 0) {
            file->tempName.clear();
            status = Status::Failed;
            return nullptr;
        }
    }
    file->dirFd = dir.release();
    return file;
}

ExtractionFolder::PendingFile::~PendingFile() {
    if (fd >= 0) ::close(fd);
    if (!committed && !tempName.empty()) ::unlinkat(dirFd, tempName.c_str(), 0);
    if (dirFd >= 0) ::close(dirFd);
}

bool ExtractionFolder::PendingFile::write(const void* bytes, std::size_t size) {
    auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ExtractionFolder::Status ExtractionFolder::PendingFile::commit(std::optional<std::time_t> modificationTime) {
    if (committed) return Status::Failed;
    if (modificationTime) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = *modificationTime;
        times[1].tv_nsec = 0;
        ::futimens(fd, times);
    }
    std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    auto used = owner->placeUnderFreeName(name, [&](const std::string& candidate) {
        if (tempName.empty())
            return ::linkat(AT_FDCWD, procPath.c_str(), dirFd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
        return renameWithoutReplacing(dirFd, tempName, dirFd, candidate);
    });
    if (!used) return Status::Failed;
    committed = true;
    owner->placed[entryKey] = parentRelative.empty() ? *used : parentRelative + "/" + *used;
    ++owner->writtenCount;
    return Status::Written;
}

}  // namespace files
