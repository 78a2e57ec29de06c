#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "engine/EngineLog.h"
#include "tests/engine/EngineTestSupport.h"

using engine::EngineLog;
using engine::LogLevel;
using engine::redactCredentials;

TEST(RedactCredentials, RemovesUserAndPasswordFromEveryURL) {
    EngineLog::rememberCredentialsOf("ftp://kim.lee:hunter22@h/");
    struct Case {
        const char* in;
        const char* out;
    };
    for (const auto& c : {
             Case{"smb://bob:s3cret@nas/share/a.mkv", "smb://***@nas/share/a.mkv"},
             Case{"open ftp://u@h:21/x and http://a:b@c/d?e=f@g", "open ftp://***@h:21/x and http://***@c/d?e=f@g"},
             Case{"\"sftp://me:p%40ss@host\" failed", "\"sftp://***@host\" failed"},
             Case{"http://host/path@x", "http://host/path@x"},  // "@" in the path is no user part
             Case{"user='kim.lee' path='kim.lee:hunter22@h/x'", "user='***' path='***:***@h/x'"},

         }) {
        EXPECT_EQ(redactCredentials(c.in), c.out) << c.in;
    }
}

TEST(EngineLogVerbosity, ZeroPassesErrorsAndNoticesOnly) {
    std::vector<std::string> lines;
    EngineLog::setHandler([&](LogLevel, const std::string& l) { lines.push_back(l); });
    EngineLog::setVerbosity(0);
    EngineLog::log(LogLevel::Debug, "debug");
    EngineLog::log(LogLevel::Warning, "warning");
    EngineLog::log(LogLevel::Notice, "notice");
    EngineLog::log(LogLevel::Error, "error http://u:pw@h/");
    EngineLog::setVerbosity(2);
    EngineLog::log(LogLevel::Debug, "debug2");
    EngineLog::setVerbosity(0);
    EngineLog::setHandler(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"notice", "error http://***@h/", "debug2"}));
}

namespace enginetest {

// libvlc's own messages go through the same filter: a failing open of a URL with a password
// logs the URL, without the password, at every verbosity.
TEST_F(EngineTest, LibvlcLinesAreRedacted) {
    std::mutex m;
    std::vector<std::string> lines;
    EngineLog::setHandler([&](LogLevel, const std::string& l) {
        std::lock_guard lock(m);
        lines.push_back(l);
    });
    EngineLog::setVerbosity(2);
    {
        engine::MediaPlayer player;
        RecordingDelegate d;
        player.setDelegate(&d);
        // Port 1 on loopback refuses the connection at once.
        player.setMedia(engine::Media::mediaWithURL("http://alice:topsecret@127.0.0.1:1/movie.mkv"));
        player.play();
        EXPECT_TRUE(runUntil([&] {
            return std::count(d.states.begin(), d.states.end(), engine::MediaPlayerState::Error) > 0;
        }, 10));
        player.stop();
    }
    EngineLog::setHandler(nullptr);
    EngineLog::setVerbosity(0);
    std::lock_guard lock(m);
    bool sawURL = false;
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("topsecret"), std::string::npos) << l;

        EXPECT_EQ(l.find("alice"), std::string::npos) << l;
        if (l.find("***@127.0.0.1") != std::string::npos) sawURL = true;
    }
    EXPECT_TRUE(sawURL) << "libvlc logged no line with the URL";
}

}  // namespace enginetest
