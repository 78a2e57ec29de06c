#include "app/files/RarArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <memory>
#include <vector>

#include "kit/foundation/Handle.h"

namespace files {

namespace {
using ArchiveHandle = kit::Handle<struct archive, archive_read_free>;

// libarchive turns the names of RAR 4 archives into text through the thread's character set;
// this makes it UTF-8 for the calling thread while the archive is read, whatever the process's
// locale is.
class UTF8Names {
public:
    UTF8Names() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            utf8 = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
            if (utf8) break;
        }
        if (utf8) previous = ::uselocale(utf8);
    }
    ~UTF8Names() {
        if (!utf8) return;
        ::uselocale(previous);
        ::freelocale(utf8);
    }
    UTF8Names(const UTF8Names&) = delete;
    UTF8Names& operator=(const UTF8Names&) = delete;

private:
    locale_t utf8 = static_cast<locale_t>(0);
    locale_t previous = static_cast<locale_t>(0);
};

bool copyData(struct archive* a, ExtractionFolder::PendingFile& file) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t position = 0;
    static const std::vector<char> zeros(64 * 1024);
    for (;;) {
        int rc = archive_read_data_block(a, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) return true;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return false;
        if (offset < position) return false;
        while (position < offset) {  // a hole
            auto n = static_cast<std::size_t>(std::min<la_int64_t>(offset - position, la_int64_t(zeros.size())));
            if (!file.write(zeros.data(), n)) return false;
            position += static_cast<la_int64_t>(n);
        }
        if (!file.write(block, size)) return false;
        position += static_cast<la_int64_t>(size);
    }
}

enum class Step { Next, Stop };

Step extractEntry(struct archive* a, struct archive_entry* entry, ExtractionFolder& folder) {
    using S = ExtractionFolder::Status;
    const char* name = archive_entry_pathname_utf8(entry);
    if (!name) {
        folder.refuseEntry();  // a name that cannot be read as text cannot be checked either
        return Step::Next;
    }
    if (archive_entry_is_encrypted(entry)) return Step::Stop;  // there is no password to give

    S status;
    if (const char* hardLink = archive_entry_hardlink_utf8(entry)) {
        status = folder.makeHardLink(name, hardLink);
    } else {
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            status = folder.makeDirectory(name);
            break;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink_utf8(entry);
            status = folder.makeSymbolicLink(name, target ? target : "");
            break;
        }
        case AE_IFREG: {
            auto file = folder.beginFile(name, status);
            if (!file) break;
            if (!copyData(a, *file)) return Step::Stop;  // the unfinished file goes with `file`
            std::optional<std::time_t> time;
            if (archive_entry_mtime_is_set(entry)) time = archive_entry_mtime(entry);
            status = file->commit(time);
            break;
        }
        default:  // devices, pipes, sockets
            status = folder.refuseEntry();
            break;
        }
    }
    return status == S::Failed ? Step::Stop : Step::Next;
}
}  // namespace

ExtractionResult RarArchive::extract(const std::string& archivePath, const std::string& targetFolder) {
    ExtractionResult result;
    UTF8Names names;
    ArchiveHandle a(archive_read_new());
    if (!a) return result;
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) return result;
    result.opened = true;
    ExtractionFolder folder(targetFolder);
    struct archive_entry* entry = nullptr;
    for (;;) {
        int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF) {
            result.complete = true;
            break;
        }
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) break;
        if (extractEntry(a.get(), entry, folder) == Step::Stop) break;
    }
    result.written = folder.written();
    result.refused = folder.refused();
    return result;
}

}  // namespace files
