#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/foundation/XMLParser.h"

namespace {
struct Recorder : kit::XMLParserDelegate {
    std::vector<std::string> events;
    std::string abortAt;
    void parserDidStartDocument(kit::XMLParser&) override { events.push_back("start"); }
    void parserDidEndDocument(kit::XMLParser&) override { events.push_back("end"); }
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        kit::XMLParser& p, const std::string& name, const std::string&, const std::string&,
        const std::map<std::string, std::string>& attributes) override {
        std::string e = "<" + name;
        for (const auto& [k, v] : attributes) e += " " + k + "=" + v;
        events.push_back(e + ">");
        if (name == abortAt) p.abortParsing();
    }
    void parserDidEndElementNamespaceURIQualifiedName(kit::XMLParser&, const std::string& name, const std::string&,
                                                      const std::string&) override {
        events.push_back("</" + name + ">");
    }
    void parserFoundCharacters(kit::XMLParser&, const std::string& s) override { events.push_back("'" + s + "'"); }
    void parserParseErrorOccurred(kit::XMLParser&, const std::string&) override { events.push_back("error"); }
};
}  // namespace

TEST(XMLParser, ReportsEventsInOrderWithWrittenNames) {
    kit::XMLParser parser("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                          "<d:a xmlns:d=\"DAV:\" x=\"1 &amp; 2\"><b>é</b></d:a>");
    Recorder r;
    parser.setDelegate(&r);
    EXPECT_TRUE(parser.parse());
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "<d:a x=1 & 2 xmlns:d=DAV:>", "<b>", "'é'", "</b>",
                                                  "</d:a>", "end"}));
}

TEST(XMLParser, StopsAtTheFirstErrorAndOnAbort) {
    Recorder r;
    kit::XMLParser broken("<a><b></a><c/>");
    broken.setDelegate(&r);
    EXPECT_FALSE(broken.parse());
    EXPECT_FALSE(broken.parserError().empty());
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "<a>", "<b>", "error"}));

    Recorder r2;
    r2.abortAt = "b";
    kit::XMLParser aborted("<a><b/><c/></a>");
    aborted.setDelegate(&r2);
    EXPECT_FALSE(aborted.parse());
    EXPECT_EQ(r2.events, (std::vector<std::string>{"start", "<a>", "<b>"}));
}

TEST(XMLParser, EntityExpansionIsBounded) {
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        doc += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    doc += "]><a>&l9;</a>";
    Recorder r;
    kit::XMLParser parser(doc);
    parser.setDelegate(&r);
    parser.parse();  // well-formed or not, it returns promptly and small
    std::size_t total = 0;
    for (const auto& e : r.events) total += e.size();
    EXPECT_LT(total, 1u << 20);
}
