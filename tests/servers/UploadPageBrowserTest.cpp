#include <gtest/gtest.h>

#include "app/servers/MyHTTPConnection.h"
#include "kit/foundation/FileManager.h"
#include "kit/net/HTTPServer.h"
#include "tests/support/TempDir.h"

// The page driven by a real browser: headless Chromium (Debian's chromium) through playwright-core,
// which scripts/setup installs into tests/browser.
TEST(UploadPageBrowser, FileChosenInTheFormAppearsInTheList) {
    const std::string browserDir = std::string(QV_SOURCE_DIR) + "/tests/browser";
    ASSERT_TRUE(kit::FileManager::fileExists(browserDir + "/node_modules/playwright-core"))
        << "playwright-core is missing: run scripts/setup (npm install in tests/browser)";
    ASSERT_EQ(qvtest::run("command -v chromium >/dev/null"), 0) << "chromium is missing: run scripts/setup";
    qvtest::TestHome env;
    qvtest::TempDir work;
    kit::FileManager::createDirectory(env.documents() + "/Movies", true);
    qvtest::writeFile(work / "holiday clip.mp4", std::string(300000, 'v'));

    kit::net::HTTPServer server;
    server.setDocumentRoot(env.documents());
    server.setInterface("127.0.0.1");
    server.setEphemeralPort(true);
    server.setConnectionClass<MyHTTPConnection>();
    ASSERT_TRUE(server.start());
    auto url = "http://127.0.0.1:" + std::to_string(server.port()) + "/Movies/";

    std::string out;
    int status = qvtest::run("cd '" + browserDir + "' && timeout 50 node upload-page.mjs '" + url + "' '" +
                                 (work / "holiday clip.mp4") + "' '" + (work / "profile") + "' 2>&1",
                             &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(qvtest::readFile(env.documents() + "/Movies/holiday clip.mp4"), std::string(300000, 'v'));
}
