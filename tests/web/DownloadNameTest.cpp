#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/web/ContentDisposition.h"
#include "kit/ui/ActionSheet.h"
#include "tests/web/BrowserFixture.h"

using web::downloadFileName;
using webtest::Browser;
using web::fileNameOfContentDisposition;

// Every form of the header, and names that try to leave the Download folder or hide themselves.
TEST(DownloadName, EveryFormOfContentDispositionGivesOneSafeName) {
    struct Case {
        std::string header, name;
    };
    const std::string url = "http://h/dl/file.bin?x=1";
    const std::vector<Case> cases = {
        {"attachment; filename=\"a b.mp4\"", "a b.mp4"},
        {"attachment; filename=\"a b.mp4\";", "a b.mp4"},
        {"attachment;filename=plain.mp4", "plain.mp4"},
        {"inline; filename=\"a%20b.mp4\"", "a b.mp4"},
        {"attachment; filename=\"with \\\"quote\\\".mp4\"", "with \"quote\".mp4"},
        {"attachment; filename=\"fallback.mp4\"; filename*=UTF-8''%C3%A9t%C3%A9%20%E2%82%AC.mp4", "été €.mp4"},
        {"attachment; filename*=utf-8'en'%E2%82%AC.mp4; filename=\"fallback.mp4\"", "€.mp4"},
        {"attachment; filename*=ISO-8859-1''%E9t%E9.mp4", "été.mp4"},
        {"attachment; filename*=KOI8-R''%E9.mp4; filename=\"plain.mp4\"", "plain.mp4"},
        {"attachment; filename=\"\xE9t\xE9.mp4\"", "été.mp4"},              // Latin-1 bytes
        {"attachment; filename=\"\xC3\xA9t\xC3\xA9.mp4\"", "été.mp4"},      // UTF-8 bytes
        {"attachment; filename=\"\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9.mp4\"", "été.mp4"},  // UTF-8 read as Latin-1
        {"attachment; filename=\"../../etc/.passwd\"", "_passwd"},
        {"attachment; filename=\"%2e%2e%2f%2e%2e%2fevil%0a.mp4\"", "evil_.mp4"},
        {"attachment; filename=\"..\\\\..\\\\win.mp4\"", "win.mp4"},
        {"attachment; filename=\"..\"", "file.bin"},
        {"attachment; filename=\"\"", "file.bin"},
        {"attachment", "file.bin"},
        {"blank", "file.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(downloadFileName(url, c.header), c.name);
    }
    EXPECT_EQ(downloadFileName("http://h/a/clip%20one.mp4?x=1", std::nullopt), "clip one.mp4");
    EXPECT_EQ(downloadFileName("http://user:pw@h/", std::nullopt), "_");
    EXPECT_EQ(fileNameOfContentDisposition("attachment; filename=\"a/b.mp4\""), "a/b.mp4");
    EXPECT_EQ(fileNameOfContentDisposition("attachment"), std::nullopt);
    // What WebKit hands on for Latin-1 bytes: the replacement character, itself read as Latin-1.
    EXPECT_TRUE(web::hasLostBytes("attachment; filename=\"\xC3\xAF\xC2\xBF\xC2\xBDt.mp4\""));
    EXPECT_TRUE(web::hasLostBytes("attachment; filename=\"\xEF\xBF\xBDt.mp4\""));
    EXPECT_FALSE(web::hasLostBytes("attachment; filename=\"\xE9t\xE9.mp4\""));
    EXPECT_FALSE(web::hasLostBytes("attachment; filename=\"\xC3\xA9t\xC3\xA9.mp4\""));
    std::string longName(400, 'x');
    EXPECT_LE(downloadFileName(url, "attachment; filename=\"" + longName + ".mp4\"").size(), 255u);
}

// Through the browser: the name of the answer's header goes with the download of that address.
TEST_F(Browser, DownloadsAreNamedByTheirAnswersHeader) {
    struct Case {
        std::string path, name;
    };
    const std::vector<Case> cases = {{"/dl/quoted", "a b.mp4"},  {"/dl/ext", "été €.mp4"}, {"/dl/latin1", "été.mp4"},
                                     {"/dl/utf8", "été.mp4"},    {"/dl/hostile", "_passwd"}, {"/dl/empty", "empty"}};
    std::size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        load(site.url(c.path));
        ASSERT_TRUE(waitFor([&] { return driver().actionSheet() != nullptr; }));
        driver().pressActionSheetButton("Download");
        ++n;
        ASSERT_EQ(downloads().queue().pendingCount() + downloads().queue().finished().size(), n);
        bool found = false;
        for (std::size_t i = 0; i < downloads().queue().pendingCount(); ++i) found |= pendingName(i) == c.name;
        for (const auto& e : downloads().queue().finished()) found |= e["Filename"].toText() == c.name;
        EXPECT_TRUE(found) << c.name;
    }
    ASSERT_TRUE(waitFor([&] { return downloads().queue().finished().size() == n; }));
    EXPECT_EQ(qvtest::readFile(downloads().queue().folder() + "/été €.mp4").size(), 65536u);
}
