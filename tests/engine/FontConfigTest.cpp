// The font configuration the program ships for the subtitle renderers.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "tests/support/TempDir.h"

namespace {

std::string fcMatch(const std::string& args) {
    std::string out;
    int rc = qvtest::run("FONTCONFIG_FILE='" + engine::Engine::fontConfigFile() + "' fc-match " + args + " 2>/dev/null", &out);
    EXPECT_EQ(rc, 0) << "fc-match (package fontconfig) failed";
    return out;
}

}  // namespace

TEST(SubtitleFonts, EveryFamilyIsOpenSansRegular) {
    for (const char* family : {"Arial Black", "Helvetica-Neue", "Arial Unicode MS", "Monaco", "Monospace:bold", "Serif"}) {
        SCOPED_TRACE(family);
        std::string file = fcMatch("-f '%{file}' '" + std::string(family) + "'");
        EXPECT_NE(file.find("/OpenSans-Regular.ttf"), std::string::npos) << file;
    }
}

TEST(SubtitleFonts, DroidSansFallbackComesNextAndCarriesWhatOpenSansLacks) {
    auto firstTwo = [](const std::string& list) {
        std::size_t a = list.find('\n');
        std::size_t b = list.find('\n', a + 1);
        return std::pair{list.substr(0, a), list.substr(a + 1, b - a - 1)};
    };
    // The list a renderer falls back along: Open Sans, then Droid Sans Fallback...
    auto [first, second] = firstTwo(fcMatch("-s -f '%{file}\\n' 'Arial'"));
    EXPECT_NE(first.find("/OpenSans-Regular.ttf"), std::string::npos) << first;
    EXPECT_NE(second.find("/DroidSansFallback.ttf"), std::string::npos) << second;
    // ...which comes first for a character Open Sans does not have (U+4E00).
    auto [cjk, next] = firstTwo(fcMatch("-s -f '%{file}\\n' 'Arial:charset=4e00'"));
    EXPECT_NE(cjk.find("/DroidSansFallback.ttf"), std::string::npos) << cjk;
}
