#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/StringEncoding.h"

TEST(StringEncoding, DetectionTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> text;
        std::string encoding;
    };
    const std::vector<Case> cases = {
        {"empty", "", "", "UTF-8"},
        {"ASCII", "abc\n", "abc\n", "UTF-8"},
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F", "Grüß", "UTF-8"},
        {"UTF-8 mark", "\xEF\xBB\xBFx", "x", "UTF-8"},
        {"UTF-16LE mark", std::string("\xFF\xFEx\0\xE9\0", 6), "xé", "UTF-16LE"},
        {"UTF-16BE mark", std::string("\xFE\xFF\0x\x4E\x2D", 6), "x中", "UTF-16BE"},
        {"UTF-32LE mark", std::string("\xFF\xFE\0\0x\0\0\0", 8), "x", "UTF-32LE"},
        {"UTF-32BE mark", std::string("\0\0\xFE\xFF\0\0\0x", 8), "x", "UTF-32BE"},
        {"UTF-16LE unmarked", std::string("a\0b\0", 4), "ab", "UTF-16LE"},
        {"UTF-16BE unmarked", std::string("\0a\0b", 4), "ab", "UTF-16BE"},
        {"8-bit text is not guessed", "Caf\xE9", std::nullopt, ""},
        {"broken UTF-8 after a mark", "\xEF\xBB\xBF\xC3", std::nullopt, ""},
        {"UTF-16 with a lone surrogate", std::string("\xFF\xFE\x00\xD8", 4), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string used;
        EXPECT_EQ(kit::stringFromBytesDetectingEncoding(c.bytes, &used), c.text);
        EXPECT_EQ(used, c.encoding);
    }
}

TEST(StringEncoding, NamedEncodings) {
    EXPECT_EQ(kit::stringFromBytes("Caf\xE9 \x80", kit::kASCIIStringEncoding), "Café €");
    EXPECT_EQ(kit::stringFromBytes(std::string("\x81\x8D\x8F\x90\x9D", 5), kit::kASCIIStringEncoding),
              "\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(kit::stringFromBytes("\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251"), "Привет");
    EXPECT_EQ(kit::stringFromBytes("\x93\xFA\x96\x7B", "Shift_JIS"), "日本");
    EXPECT_EQ(kit::stringFromBytes("\xEF\xBB\xBFok", "UTF-8"), "ok");
    EXPECT_EQ(kit::stringFromBytes("\xC3", "UTF-8"), std::nullopt);
    EXPECT_EQ(kit::stringFromBytes("abc", "no-such-encoding"), std::nullopt);
}
