#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

using ::testing::HasSubstr;

// The program prints what its screen shows after the given time and ends.
TEST(Program, DumpScreenAfterPrintsTheScreenAndExits) {
    qvtest::TempDir home;
    std::string program = QV_PROGRAM;
    std::string out;
    int status = qvtest::run(program + " --headless --interface lo --home " + home.path() +
                                 " --device phone --dump-screen-after 0.5 2>/dev/null",
                             &out);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(out, HasSubstr("Window phone 375x667 portrait"));
    EXPECT_EQ(qvtest::run(program + " --home " + home.path() + " --dump-screen-after soon 2>/dev/null"), 2);
    EXPECT_EQ(qvtest::run(program + " --home " + home.path() + " --device watch 2>/dev/null"), 2);
}
