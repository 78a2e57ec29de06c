#pragma once
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace files {

// Writes a zip archive entry by entry with minizip: UTF-8 names, Unix modes, deflated contents.
// The names are written as given; the archive's reader decides what it accepts.
class ZipWriter {
public:
    explicit ZipWriter(const std::string& path);  // creates or truncates the file
    ~ZipWriter();                                 // closes the archive when close() was not called
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool isOpen() const { return zip != nullptr; }

    bool beginFile(std::string_view name, unsigned mode, std::time_t modificationTime);
    bool write(const void* bytes, std::size_t size);
    bool endFile();

    bool addFile(std::string_view name, std::string_view contents, unsigned mode = 0644,
                 std::time_t modificationTime = std::time(nullptr));
    bool addDirectory(std::string_view name, std::time_t modificationTime = std::time(nullptr));
    bool addSymbolicLink(std::string_view name, std::string_view target);

    // Writes the central directory; false when anything along the way failed.
    bool close();

private:
    bool begin(std::string_view name, unsigned typeAndMode, std::time_t modificationTime, bool compress);
    void* zip = nullptr;
    bool inFile = false;
    bool failed = false;
};

}  // namespace files
