#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace kit::net {

// One byte range, both ends included.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t length() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;
};

// What a "Range" header asks of a body of a known length.
struct RangeRequest {
    enum class Kind {
        Whole,          // no usable header: the whole body with the response's own status
        Partial,        // 206 with these ranges (one, or several sent as multipart/byteranges)
        Unsatisfiable,  // 416 with "Content-Range: bytes */length"
    };
    Kind kind = Kind::Whole;
    std::vector<ByteRange> ranges;
};

// Reads a "Range" header (unit "bytes" in any letter case; comma-separated items "first-last",
// "first-", "-count" and a bare "first") against a body of `length` bytes. A last byte past the
// end is cut to the end and a count larger than the body means the whole body. A header that does
// not parse is ignored (Whole); one whose items all lie past the end is Unsatisfiable; a list in
// which only some items lie past the end, or in which items overlap, is ignored as a whole.
RangeRequest parseRangeHeader(std::string_view header, std::uint64_t length);

}  // namespace kit::net
