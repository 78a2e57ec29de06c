#include <gtest/gtest.h>

#include <random>

#include "app/servers/MultipartParser.h"

namespace {

struct Collect : servers::MultipartParser::Delegate {
    struct P {
        servers::MultipartParser::Part part;
        std::string data;
        bool ended = false;
    };
    std::vector<P> parts;
    void partBegan(const servers::MultipartParser::Part& p) override { parts.push_back({p, {}, false}); }
    void partData(std::string_view d) override { parts.back().data += d; }
    void partEnded() override { parts.back().ended = true; }
};

const std::string kBody =
    "preamble text\r\n"
    "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nfirst\r\n"
    "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"m\xC3\xBCsic \\ name.mp3\"\r\n"
    "Content-Type: audio/mpeg\r\n\r\nbody with \r\n--XyY and \r\n-- near-boundaries\r\n--XyZ"
    "\r\nContent-Disposition: form-data; name=\"button\"\r\n\r\nSubmit\r\n--XyZ--\r\nepilogue";

}  // namespace

TEST(MultipartParser, AnySplitOfTheBodyGivesTheSameParts) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        Collect c;
        servers::MultipartParser p("XyZ", c);
        std::size_t pos = 0;
        while (pos < kBody.size()) {
            std::size_t n = round == 0 ? 1 : 1 + rng() % 40;  // the first round feeds byte by byte
            ASSERT_TRUE(p.feed(std::string_view(kBody).substr(pos, n)));
            pos += n;
        }
        ASSERT_TRUE(p.isComplete());
        ASSERT_EQ(c.parts.size(), 3u);
        EXPECT_EQ(c.parts[0].part.name, "a");
        EXPECT_EQ(c.parts[0].data, "first");
        EXPECT_FALSE(c.parts[0].part.filename);
        EXPECT_EQ(c.parts[1].part.filename, "m\xC3\xBCsic \\ name.mp3");
        EXPECT_EQ(c.parts[1].part.contentType, "audio/mpeg");
        EXPECT_EQ(c.parts[1].data, "body with \r\n--XyY and \r\n-- near-boundaries");
        EXPECT_TRUE(c.parts[1].ended);
        EXPECT_EQ(c.parts[2].data, "Submit");
    }
}

TEST(MultipartParser, BoundaryFromContentTypeOrFirstLine) {
    EXPECT_EQ(servers::MultipartParser::boundaryFromContentType("multipart/form-data; boundary=----WebKit123"),
              "----WebKit123");
    EXPECT_EQ(servers::MultipartParser::boundaryFromContentType("multipart/form-data; boundary=\"a b\""), "a b");
    Collect c;
    servers::MultipartParser p("", c);
    ASSERT_TRUE(p.feed("--Q\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x\"\r\n\r\nabc\r\n--Q--\r\n"));
    ASSERT_EQ(c.parts.size(), 1u);
    EXPECT_EQ(c.parts[0].data, "abc");
    EXPECT_TRUE(p.isComplete());
}

TEST(MultipartParser, MalformedBodiesFail) {
    for (std::string body : {std::string("no boundary line at all\r\n"),
                             "--Q\r\n" + std::string(20000, 'h'),  // endless part header
                             std::string("--Qjunk\r\n")}) {
        Collect c;
        servers::MultipartParser p(body.rfind("--Q", 0) == 0 ? "Q" : "", c);
        p.feed(body);
        EXPECT_FALSE(p.isComplete());
    }
}
