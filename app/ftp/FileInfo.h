#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/URL.h"

// What the FTP screens and workers need of locations and local files.
class FileInfo {
public:
    // A typed FTP location as a URL: blanks trimmed from both ends; a text without "://" gets
    // "ftp://" in front (nothing is escaped: path parts come escaped already); a text with a
    // scheme gives a URL only for "ftp" in any letter case. Nothing for an empty text or one that
    // is no URL.
    static std::optional<kit::URL> smartURLForString(std::string_view str);
    // The media root.
    static std::string pathForDocument();
    // A local file's size; 0 when there is no such file.
    static std::uint64_t getFileSize(const std::string& path);
};
