#include "app/ftp/FileInfo.h"

#include "app/shell/DocumentDirectory.h"
#include "kit/foundation/FileManager.h"
#include "kit/foundation/Text.h"

std::optional<kit::URL> FileInfo::smartURLForString(std::string_view str) {
    std::size_t start = str.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t end = str.find_last_not_of(" \t\r\n");
    auto trimmed = str.substr(start, end - start + 1);
    auto schemeEnd = trimmed.find("://");
    if (schemeEnd == std::string_view::npos) return kit::URL::parse("ftp://" + std::string(trimmed));
    if (kit::text::lowercaseASCII(trimmed.substr(0, schemeEnd)) != "ftp") return std::nullopt;
    return kit::URL::parse(trimmed);
}

std::string FileInfo::pathForDocument() { return DocumentDirectory::currentDocumentDirectory(); }

std::uint64_t FileInfo::getFileSize(const std::string& path) {
    auto a = kit::FileManager::attributesOfItem(path);
    return a ? a->size : 0;
}
