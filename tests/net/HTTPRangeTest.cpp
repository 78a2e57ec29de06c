#include <gtest/gtest.h>

#include "kit/net/HTTPMessage.h"
#include "kit/net/HTTPRange.h"

using kit::net::ByteRange;
using kit::net::parseRangeHeader;
using Kind = kit::net::RangeRequest::Kind;

TEST(HTTPRange, HeaderFormsAgainstAThousandBytes) {
    struct Case {
        const char* header;
        Kind kind;
        std::vector<ByteRange> ranges;
    };
    const Case cases[] = {
        {"bytes=0-0", Kind::Partial, {{0, 0}}},
        {"bytes=500-", Kind::Partial, {{500, 999}}},
        {"bytes=500", Kind::Partial, {{500, 999}}},  // a bare first byte
        {"bytes=-1", Kind::Partial, {{999, 999}}},
        {"bytes=-65536", Kind::Partial, {{0, 999}}},  // more than the body: all of it
        {"bytes=999-999", Kind::Partial, {{999, 999}}},
        {"bytes=0-18446744073709551615", Kind::Partial, {{0, 999}}},
        {"BYTES=1-2", Kind::Partial, {{1, 2}}},
        {"bytes= 1-2 , 10-19", Kind::Partial, {{1, 2}, {10, 19}}},
        {"bytes=1000-", Kind::Unsatisfiable, {}},
        {"bytes=1000-2000", Kind::Unsatisfiable, {}},
        {"bytes=-0", Kind::Unsatisfiable, {}},
        {"bytes=1000-,2000-", Kind::Unsatisfiable, {}},
        {"bytes=0-10,5-20", Kind::Whole, {}},      // overlapping items: ignored
        {"bytes=0-10,1000-", Kind::Whole, {}},     // some items past the end: ignored
        {"bytes=5-1", Kind::Whole, {}},            // last before first
        {"bytes=0-18446744073709551616", Kind::Whole, {}},  // overflow
        {"bytes=a-b", Kind::Whole, {}},
        {"items=0-1", Kind::Whole, {}},
        {"bytes=", Kind::Whole, {}},
        {"", Kind::Whole, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto r = parseRangeHeader(c.header, 1000);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.ranges, c.ranges);
    }
}

TEST(HTTPRange, AnEmptyBodyHasNoSatisfiableRange) {
    EXPECT_EQ(parseRangeHeader("bytes=0-", 0).kind, Kind::Unsatisfiable);
    EXPECT_EQ(parseRangeHeader("bytes=-5", 0).kind, Kind::Unsatisfiable);
}

TEST(HTTPMessage, QueryParametersAreSplitAndDecoded) {
    auto q = kit::net::parseQuery("protocol=smb&src=smb://u:p@h/a%20b.mkv&novalue&=x&bad=%zz&k%C3%A9=v=w");
    EXPECT_EQ(q.at("protocol"), "smb");
    EXPECT_EQ(q.at("src"), "smb://u:p@h/a b.mkv");
    EXPECT_FALSE(q.count("novalue"));
    EXPECT_FALSE(q.count(""));
    ASSERT_TRUE(q.count("bad"));
    EXPECT_FALSE(q.at("bad").has_value());
    EXPECT_EQ(q.at("k\xC3\xA9"), "v=w");
}

TEST(HTTPMessage, DateTextIsInEnglishAndGMT) {
    EXPECT_EQ(kit::net::httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(kit::net::httpDate(1700000000), "Tue, 14 Nov 2023 22:13:20 GMT");
}
