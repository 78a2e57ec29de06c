#include "kit/net/SMBRemoteFiles.h"

#include <fcntl.h>
#include <libsmbclient.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"

namespace kit::net {

namespace {

using K = RemoteError::Kind;
constexpr std::size_t kMinBlock = 256 * 1024;

// Debian's libsmbclient keeps process-wide state (its talloc stack frames among them) without
// thread support it lets callers switch on: every call into the library, on any context, is
// made under this one lock.
std::mutex& libraryLock() {
    static std::mutex m;
    return m;
}

std::string shownName(std::string_view raw) { return text::utf8OrLatin1(raw); }

// Every byte but letters, digits, "-._~" and "/" escaped: the library removes escapes from the
// path it is given, so any name comes back exactly.
std::string escapeSMBPath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "/share/folder" -> 2; "/" -> 0.
int depthOf(std::string_view path) {
    int n = 0;
    bool inName = false;
    for (char c : path) {
        if (c == '/') {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++n;
        }
    }
    return n;
}

void copyInto(char* out, int size, const std::string& value) {
    if (size <= 0) return;
    auto n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

void authenticate(SMBCCTX* c, const char*, const char*, char* wg, int wglen, char* un, int unlen, char* pw, int pwlen) {
    auto* login = static_cast<const SMBRemoteFiles::Login*>(smbc_getOptionUserData(c));
    if (!login) return;
    if (!login->workgroup.empty()) copyInto(wg, wglen, login->workgroup);
    copyInto(un, unlen, login->user);
    copyInto(pw, pwlen, login->password);
}

std::chrono::system_clock::time_point timeOf(const timespec& ts) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SMB URLs.

std::optional<SMBLocation> SMBLocation::parse(std::string_view url) {
    if (url.size() < 6 || text::lowercaseASCII(url.substr(0, 6)) != "smb://") return std::nullopt;
    auto rest = url.substr(6);
    auto slash = rest.find('/');
    auto authority = rest.substr(0, slash);
    SMBLocation out;
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        out.hasCredentials = true;
        auto info = authority.substr(0, at);
        authority = authority.substr(at + 1);
        auto semi = info.find(';');
        if (semi != std::string_view::npos) {
            auto wg = url::percentUnescape(info.substr(0, semi));
            if (!wg) return std::nullopt;
            out.workgroup = *wg;
            info = info.substr(semi + 1);
        }
        auto colon = info.find(':');
        auto user = url::percentUnescape(info.substr(0, colon));
        if (!user) return std::nullopt;
        out.user = *user;
        if (colon != std::string_view::npos) {
            auto pass = url::percentUnescape(info.substr(colon + 1));
            if (!pass) return std::nullopt;
            out.password = *pass;
        }
    }
    auto colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        auto port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        auto value = std::stoul(std::string(port));
        if (value == 0 || value > 65535) return std::nullopt;
        out.port = static_cast<std::uint16_t>(value);
        authority = authority.substr(0, colon);
    }
    auto host = url::percentUnescape(authority);
    if (!host || host->empty()) return std::nullopt;
    out.host = *host;
    if (slash != std::string_view::npos) {
        auto path = url::percentUnescape(rest.substr(slash));
        if (!path) return std::nullopt;
        out.path = *path;
    }
    // One "/" between names, none at the end (the server itself is "/").
    std::string clean;
    for (std::size_t i = 0; i < out.path.size(); ++i) {
        if (out.path[i] == '/' && !clean.empty() && clean.back() == '/') continue;
        clean += out.path[i];
    }
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean.empty() || clean.front() != '/') clean.insert(clean.begin(), '/');
    out.path = clean;
    return out;
}

std::string SMBLocation::openURL() const {
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::string url = "smb://" + h;
    if (port) url += ":" + std::to_string(port);
    return url + (path == "/" ? std::string() : escapeSMBPath(path));
}

// ---------------------------------------------------------------------------------------------
// Contexts.

class SMBRemoteFiles::Pool {
public:
    Pool(Login l, Options o) : login(std::move(l)), opts(std::move(o)) {}
    ~Pool() {
        if (control) release(control);
        for (auto* c : idle) release(c);
    }

    SMBCCTX* create(RemoteError& error) {
        std::lock_guard lock(libraryLock());
        SMBCCTX* c = smbc_new_context();
        if (!c) {
            error = RemoteError::of(K::Failed, "no SMB client context", errno);
            return nullptr;
        }
        smbc_setDebug(c, 0);
        smbc_setTimeout(c, static_cast<int>(opts.timeout.count()));
        if (opts.port) smbc_setPort(c, opts.port);
        smbc_setOptionUserData(c, const_cast<Login*>(&login));
        smbc_setFunctionAuthDataWithContext(c, authenticate);
        smbc_setOptionUseKerberos(c, false);
        smbc_setOptionFallbackAfterKerberos(c, true);
        // Wrong credentials are an error, never a silent guest session.
        smbc_setOptionNoAutoAnonymousLogin(c, !login.user.empty());
        if (!opts.minProtocol.empty() || !opts.maxProtocol.empty())
            smbc_setOptionProtocols(c, opts.minProtocol.empty() ? nullptr : opts.minProtocol.c_str(),
                                    opts.maxProtocol.empty() ? nullptr : opts.maxProtocol.c_str());
        if (!smbc_init_context(c)) {
            int e = errno;
            smbc_free_context(c, 1);
            error = RemoteError::of(K::Failed, "the SMB client context cannot be initialised", e);
            return nullptr;
        }
        return c;
    }

    static void release(SMBCCTX* c) {
        std::lock_guard lock(libraryLock());
        smbc_free_context(c, 1);
    }

    // A context for one open file, used by the caller alone until it gives it back.
    SMBCCTX* take(RemoteError& error) {
        {
            std::lock_guard lock(m);
            if (!idle.empty()) {
                auto* c = idle.back();
                idle.pop_back();
                return c;
            }
        }
        return create(error);
    }

    void giveBack(SMBCCTX* c, bool healthy) {
        if (healthy) {
            std::lock_guard lock(m);
            if (idle.size() < opts.idleContexts) {
                idle.push_back(c);
                return;
            }
        }
        release(c);
    }

    // The server's own calls share one context, one call at a time; the caller holds the control
    // lock, and the library lock around each call into the library.
    std::unique_lock<std::mutex> lockControl() { return std::unique_lock<std::mutex>(controlMutex); }
    SMBCCTX* controlContext(RemoteError& error) {
        if (!control) control = create(error);
        return control;
    }
    // After a failure the connection may be gone: the next call starts afresh.
    void resetControl() {
        if (control) release(control);
        control = nullptr;
    }
    static std::unique_lock<std::mutex> lockLibrary() { return std::unique_lock<std::mutex>(libraryLock()); }

    const Login login;
    const Options opts;
    std::atomic<std::uint64_t> cancelEpoch{0};

private:
    std::mutex m;  // guards idle
    std::vector<SMBCCTX*> idle;
    std::mutex controlMutex;
    SMBCCTX* control = nullptr;
};

namespace {

// One open file in a context of its own.
class SMBReader : public RemoteReader {
public:
    SMBReader(std::shared_ptr<SMBRemoteFiles::Pool> pool, SMBCCTX* ctx, SMBCFILE* file, std::uint64_t size,
              std::uint64_t at)
        : pool(std::move(pool)), ctx(ctx), file(file), total(size), pos(at), filePos(at) {
        block.resize(std::max(kMinBlock, this->pool->opts.readBlock));
    }
    ~SMBReader() override {
        if (file) {
            auto lib = SMBRemoteFiles::Pool::lockLibrary();
            smbc_getFunctionClose(ctx)(ctx, file);
        }
        pool->giveBack(ctx, healthy && !cancelled.load());
    }

    std::optional<std::uint64_t> size() const override { return total; }
    std::uint64_t position() const override { return pos; }

    std::size_t read(std::span<std::byte> into, RemoteError& error) override {
        if (cancelled.load()) {
            error = RemoteError::of(K::Cancelled, "cancelled");
            return 0;
        }
        if (into.empty()) return 0;
        // From the block already read.
        if (pos >= blockStart && pos < blockStart + blockLength) {
            auto offset = static_cast<std::size_t>(pos - blockStart);
            auto n = std::min(into.size(), blockLength - offset);
            std::memcpy(into.data(), block.data() + offset, n);
            pos += n;
            return n;
        }
        if (!position(error)) return 0;
        // A read as large as a block goes straight into the caller's buffer.
        if (into.size() >= block.size()) {
            auto n = readFile(reinterpret_cast<char*>(into.data()), into.size(), error);
            pos += n;
            return n;
        }
        auto n = readFile(reinterpret_cast<char*>(block.data()), block.size(), error);
        blockStart = pos;
        blockLength = n;
        auto give = std::min(into.size(), n);
        std::memcpy(into.data(), block.data(), give);
        pos += give;
        return give;
    }

    bool seek(std::uint64_t offset, RemoteError& error) override {
        if (cancelled.load()) {
            error = RemoteError::of(K::Cancelled, "cancelled");
            return false;
        }
        pos = offset;
        return true;
    }

    void cancel() override { cancelled = true; }

private:
    // Moves the file's own position to `pos` when a seek moved away from it.
    bool position(RemoteError& error) {
        if (filePos == pos) return true;
        auto lib = SMBRemoteFiles::Pool::lockLibrary();
        errno = 0;
        auto r = smbc_getFunctionLseek(ctx)(ctx, file, static_cast<off_t>(pos), SEEK_SET);
        if (r < 0 || static_cast<std::uint64_t>(r) != pos) {
            healthy = r >= 0;
            error = r < 0 ? SMBRemoteFiles::errorFor(errno, "seek")
                          : RemoteError::of(K::Protocol, "the server placed the file at another offset");
            return false;
        }
        filePos = pos;
        return true;
    }

    // One read of up to n bytes at filePos (a signal's interruption is read again).
    std::size_t readFile(char* out, std::size_t n, RemoteError& error) {
        for (;;) {
            auto lib = SMBRemoteFiles::Pool::lockLibrary();
            errno = 0;
            auto r = smbc_getFunctionRead(ctx)(ctx, file, out, n);
            if (r < 0 && errno == EINTR && !cancelled.load()) continue;
            if (r < 0) {
                healthy = false;
                error = cancelled.load() ? RemoteError::of(K::Cancelled, "cancelled") : SMBRemoteFiles::errorFor(errno, "read");
                return 0;
            }
            filePos += static_cast<std::uint64_t>(r);
            return static_cast<std::size_t>(r);
        }
    }

    std::shared_ptr<SMBRemoteFiles::Pool> pool;
    SMBCCTX* ctx;
    SMBCFILE* file;
    std::uint64_t total, pos, filePos;
    std::vector<std::byte> block;
    std::uint64_t blockStart = 0;
    std::size_t blockLength = 0;
    bool healthy = true;
    std::atomic<bool> cancelled{false};
};

RemoteEntry::Type typeOfDirent(unsigned int type) {
    switch (type) {
        case SMBC_FILE: return RemoteEntry::Type::File;
        case SMBC_LINK: return RemoteEntry::Type::Link;
        case SMBC_PRINTER_SHARE:
        case SMBC_COMMS_SHARE: return RemoteEntry::Type::Other;
        default: return RemoteEntry::Type::Folder;  // workgroups, servers, file shares, folders
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SMBRemoteFiles::SMBRemoteFiles(std::string host, Login login) : SMBRemoteFiles(std::move(host), std::move(login), Options{}) {}

namespace {
// No server takes blanks for a user name: such a login is a guest's.
SMBRemoteFiles::Login guestWhenBlank(SMBRemoteFiles::Login login) {
    if (!login.user.empty() && login.user.find_first_not_of(' ') == std::string::npos) {
        login.user.clear();
        login.password.clear();
    }
    return login;
}
}  // namespace

SMBRemoteFiles::SMBRemoteFiles(std::string host, Login login, Options options)
    : serverHost(std::move(host)),
      opts(options),
      pool(std::make_shared<Pool>(guestWhenBlank(std::move(login)), std::move(options))) {}

SMBRemoteFiles::~SMBRemoteFiles() = default;

RemoteError SMBRemoteFiles::errorFor(int e, std::string_view what) {
    std::string message = std::string(what) + ": " + std::strerror(e);
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
        case EISDIR: return RemoteError::of(K::NotFound, message, e);
        case EACCES:
        case EPERM: return RemoteError::of(K::AccessDenied, message, e);
        case ETIMEDOUT:
        case EAGAIN: return RemoteError::of(K::Timeout, message, e);
        case ECONNREFUSED:
        case ECONNRESET:
        case ECONNABORTED:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case ENETDOWN:
        case EHOSTDOWN:
        case EPIPE:
        case ENOTCONN: return RemoteError::of(K::Network, message, e);
        case ECANCELED: return RemoteError::of(K::Cancelled, message, e);
        default: return RemoteError::of(K::Failed, message, e);
    }
}

std::string SMBRemoteFiles::urlFor(const std::string& path) const {
    SMBLocation l;
    l.host = serverHost;
    l.port = opts.port;
    l.path = path.empty() ? "/" : path;
    return l.openURL();
}

std::string SMBRemoteFiles::sourceIdentity(const std::string& path) const { return urlFor(path); }

void SMBRemoteFiles::cancel() { ++pool->cancelEpoch; }

std::vector<RemoteEntry> SMBRemoteFiles::list(const std::string& folderPath, RemoteError& error) {
    std::string folder = folderPath.empty() ? "/" : folderPath;
    auto epoch = pool->cancelEpoch.load();
    auto lock = pool->lockControl();
    auto* ctx = pool->controlContext(error);
    if (!ctx) return {};
    auto url = urlFor(folder);
    std::vector<RemoteEntry> out;
    auto add = [&](RemoteEntry e) {
        if (e.rawName.empty() || e.isDotOrDotDot()) return;
        e.name = shownName(e.rawName);
        out.push_back(std::move(e));
    };
    {
        auto lib = Pool::lockLibrary();
        errno = 0;
        SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
        if (!dir) {
            error = errorFor(errno ? errno : EIO, "list");
        } else if (depthOf(folder) >= 1) {
            // Inside a share the listing brings each entry's size and dates along: no stat per file.
            auto readPlus = smbc_getFunctionReaddirPlus2(ctx);
            struct stat st {};
            while (const libsmb_file_info* info = readPlus(ctx, dir, &st)) {
                if (pool->cancelEpoch.load() != epoch) break;
                RemoteEntry e;
                e.rawName = info->name ? info->name : "";
                e.type = S_ISDIR(st.st_mode) ? RemoteEntry::Type::Folder : RemoteEntry::Type::File;
                if (e.type == RemoteEntry::Type::File) e.size = info->size;
                e.date = timeOf(info->mtime_ts);
                add(std::move(e));
            }
            smbc_getFunctionClosedir(ctx)(ctx, dir);
        } else {
            auto readOne = smbc_getFunctionReaddir(ctx);
            while (const smbc_dirent* d = readOne(ctx, dir)) {
                if (pool->cancelEpoch.load() != epoch) break;
                if (d->smbc_type == SMBC_IPC_SHARE) continue;
                RemoteEntry e;
                e.rawName = std::string(d->name, strnlen(d->name, d->namelen + 1));
                e.type = typeOfDirent(d->smbc_type);
                add(std::move(e));
            }
            smbc_getFunctionClosedir(ctx)(ctx, dir);
        }
    }
    if (error) {
        if (error.kind == K::Network || error.kind == K::Timeout) pool->resetControl();
        return {};
    }
    if (pool->cancelEpoch.load() != epoch) {
        error = RemoteError::of(K::Cancelled, "cancelled");
        return {};
    }
    return out;
}

std::optional<RemoteEntry> SMBRemoteFiles::stat(const std::string& path, RemoteError& error) {
    RemoteEntry e;
    e.rawName = remote::lastComponent(path);
    e.name = shownName(e.rawName);
    e.type = RemoteEntry::Type::Folder;
    if (depthOf(path) == 0) {
        e.rawName = e.name = "/";
        return e;
    }
    auto lock = pool->lockControl();
    auto* ctx = pool->controlContext(error);
    if (!ctx) return std::nullopt;
    auto url = urlFor(path);
    {
        auto lib = Pool::lockLibrary();
        errno = 0;
        if (depthOf(path) == 1) {
            // A share is a folder; it is there when it can be opened.
            if (SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str()))
                smbc_getFunctionClosedir(ctx)(ctx, dir);
            else
                error = errorFor(errno ? errno : EIO, "stat");
        } else {
            struct stat st {};
            if (smbc_getFunctionStat(ctx)(ctx, url.c_str(), &st) < 0) {
                error = errorFor(errno ? errno : EIO, "stat");
            } else {
                e.type = S_ISDIR(st.st_mode) ? RemoteEntry::Type::Folder : RemoteEntry::Type::File;
                if (e.type == RemoteEntry::Type::File) e.size = static_cast<std::uint64_t>(st.st_size);
                e.date = std::chrono::system_clock::from_time_t(st.st_mtime);
            }
        }
    }
    if (error) {
        if (error.kind == K::Network || error.kind == K::Timeout) pool->resetControl();
        return std::nullopt;
    }
    return e;
}

std::unique_ptr<RemoteReader> SMBRemoteFiles::open(const std::string& path, std::uint64_t offset, RemoteError& error,
                                                   std::optional<std::uint64_t>) {
    auto* ctx = pool->take(error);
    if (!ctx) return nullptr;
    auto url = urlFor(path);
    SMBCFILE* file = nullptr;
    struct stat st {};
    bool healthy = true;
    {
        auto lib = Pool::lockLibrary();
        errno = 0;
        file = smbc_getFunctionOpen(ctx)(ctx, url.c_str(), O_RDONLY, 0);
        if (!file) {
            error = errorFor(errno ? errno : EIO, "open");
            healthy = error.kind == K::NotFound || error.kind == K::AccessDenied;
        } else if (smbc_getFunctionFstat(ctx)(ctx, file, &st) < 0) {
            error = errorFor(errno ? errno : EIO, "stat");
            healthy = false;
        } else if (S_ISDIR(st.st_mode)) {
            error = RemoteError::of(K::NotFound, "a folder, not a file", EISDIR);
        }
        if (error && file) smbc_getFunctionClose(ctx)(ctx, file);
    }
    if (error) {
        pool->giveBack(ctx, healthy);
        return nullptr;
    }
    auto reader = std::make_unique<SMBReader>(pool, ctx, file, static_cast<std::uint64_t>(st.st_size), 0);
    if (offset > 0 && !reader->seek(offset, error)) return nullptr;
    return reader;
}

bool SMBRemoteFiles::remove(const std::string& path, bool isFolder, RemoteError& error) {
    auto url = urlFor(path);
    return control(error, "delete", [&](SMBCCTX* ctx) {
        return isFolder ? smbc_getFunctionRmdir(ctx)(ctx, url.c_str()) : smbc_getFunctionUnlink(ctx)(ctx, url.c_str());
    });
}

bool SMBRemoteFiles::rename(const std::string& from, const std::string& to, RemoteError& error) {
    auto a = urlFor(from), b = urlFor(to);
    return control(error, "rename", [&](SMBCCTX* ctx) { return smbc_getFunctionRename(ctx)(ctx, a.c_str(), ctx, b.c_str()); });
}

bool SMBRemoteFiles::makeFolder(const std::string& path, RemoteError& error) {
    auto url = urlFor(path);
    return control(error, "make folder", [&](SMBCCTX* ctx) { return smbc_getFunctionMkdir(ctx)(ctx, url.c_str(), 0755); });
}

bool SMBRemoteFiles::control(RemoteError& error, const char* what, const std::function<int(SMBCCTX*)>& call) {
    auto lock = pool->lockControl();
    auto* ctx = pool->controlContext(error);
    if (!ctx) return false;
    {
        auto lib = Pool::lockLibrary();
        errno = 0;
        if (call(ctx) >= 0) return true;
        error = errorFor(errno ? errno : EIO, what);
    }
    if (error.kind == K::Network || error.kind == K::Timeout) pool->resetControl();
    return false;
}

}  // namespace kit::net
