#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::net {

// One resource of a WebDAV listing (the "response" elements of a PROPFIND's multi-status body).
struct DAVResponseItem {
    using Date = std::chrono::system_clock::time_point;
    std::string href;     // with its percent escapes removed (UTF-8 when they spell UTF-8)
    std::string rawHref;  // as the server wrote it
    std::optional<Date> modificationDate;
    std::int64_t contentLength = 0;  // 0 when the server gave none
    std::string contentType;
    std::optional<Date> creationDate;
    int resourceType = 0;  // 1 for a collection (a folder)

    bool isCollection() const { return resourceType == 1; }
    // "href = ...; modificationDate = ...; contentLength = ...; contentType = ...; creationDate = ...; resourceType = ...;"
    std::string description() const;
};

// Reads a multi-status body into its items, in document order, one per "response" element.
// Elements are matched by their local names whatever prefix the server binds to "DAV:"; the XML
// is read by kit's parser, which never loads an external entity or DTD.
class DAVListingParser {
public:
    explicit DAVListingParser(std::string data) : body(std::move(data)) {}
    // The items, or nothing (with the parser's message in `error`) when the body is not well-formed.
    std::optional<std::vector<DAVResponseItem>> parse(std::string* error = nullptr) const;

    // The date forms a listing uses: the three HTTP forms ("getlastmodified") and ISO 8601
    // ("creationdate", "modificationdate").
    static std::optional<DAVResponseItem::Date> httpDate(const std::string& text);
    static std::optional<DAVResponseItem::Date> iso8601Date(const std::string& text);
    // "getcontentlength": leading blanks skipped, digits read up to the first other character,
    // 0 when there are none.
    static std::int64_t contentLength(const std::string& text);

private:
    std::string body;
};

}  // namespace kit::net
