#include "app/files/ZipWriter.h"

#include <sys/stat.h>
#include <zip.h>

#include <string>

namespace files {

namespace {
constexpr unsigned long kMadeByUnix = 3UL << 8 | 20;  // host system Unix, zip version 2.0
constexpr unsigned long kUTF8Names = 1UL << 11;
}  // namespace

ZipWriter::ZipWriter(const std::string& path) : zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {}

ZipWriter::~ZipWriter() {
    if (zip) close();
}

bool ZipWriter::begin(std::string_view name, unsigned typeAndMode, std::time_t modificationTime, bool compress) {
    if (!zip || inFile) return false;
    zip_fileinfo info{};
    struct tm t{};
    localtime_r(&modificationTime, &t);
    info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
    info.external_fa = static_cast<uLong>(typeAndMode) << 16;
    if (S_ISDIR(typeAndMode)) info.external_fa |= 0x10;  // the MS-DOS folder bit, for other readers
    std::string n(name);
    int rc = zipOpenNewFileInZip4_64(zip, n.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0, 0,
                                     -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix,
                                     kUTF8Names, 1);
    if (rc != ZIP_OK) {
        failed = true;
        return false;
    }
    inFile = true;
    return true;
}

bool ZipWriter::beginFile(std::string_view name, unsigned mode, std::time_t modificationTime) {
    return begin(name, S_IFREG | (mode & 0777), modificationTime, true);
}

bool ZipWriter::write(const void* bytes, std::size_t size) {
    if (!inFile) return false;
    const auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        if (zipWriteInFileInZip(zip, p, chunk) != ZIP_OK) {
            failed = true;
            return false;
        }
        p += chunk;
        size -= chunk;
    }
    return true;
}

bool ZipWriter::endFile() {
    if (!inFile) return false;
    inFile = false;
    if (zipCloseFileInZip(zip) != ZIP_OK) failed = true;
    return !failed;
}

bool ZipWriter::addFile(std::string_view name, std::string_view contents, unsigned mode, std::time_t modificationTime) {
    return beginFile(name, mode, modificationTime) && write(contents.data(), contents.size()) && endFile();
}

bool ZipWriter::addDirectory(std::string_view name, std::time_t modificationTime) {
    std::string n(name);
    if (n.empty() || n.back() != '/') n += '/';
    return begin(n, S_IFDIR | 0755, modificationTime, false) && endFile();
}

bool ZipWriter::addSymbolicLink(std::string_view name, std::string_view target) {
    return begin(name, S_IFLNK | 0777, std::time(nullptr), false) && write(target.data(), target.size()) &&
           endFile();
}

bool ZipWriter::close() {
    if (!zip) return false;
    if (inFile) endFile();
    if (zipClose(zip, nullptr) != ZIP_OK) failed = true;
    zip = nullptr;
    return !failed;
}

}  // namespace files
