#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/ParseFile.h"
#include "kit/foundation/StringEncoding.h"
#include "tests/playlists/PrintParseInfo.h"
#include "tests/support/TempDir.h"

namespace {

// What the players do with a playlist file: read it with automatic encoding detection, again
// with the 7-bit reading when that fails, and parse the text by the file's kind.
std::vector<ParseInfo> readPlaylist(const std::string& path, const std::string& folder) {
    auto text = kit::stringWithContentsOfFile(path, nullptr);
    if (!text) text = kit::stringWithContentsOfFile(path, kit::kASCIIStringEncoding);
    if (!text) return {};
    ParseFile parser;
    const std::string ext = path.substr(path.rfind('.') + 1);
    if (ext == "m3u") return parser.ParseM3U(*text);
    if (ext == "ram") return parser.ParseRAM(*text);
    if (ext == "asx") return parser.ParseASX(*text);
    if (ext == "cue") return parser.ParseCUEFilePath(*text, folder).value_or(std::vector<ParseInfo>{});
    return {};
}

std::string utf16(const std::u16string& s, bool bigEndian, bool mark) {
    std::string out;
    auto put = [&](char16_t c) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    if (mark) put(0xFEFF);
    for (char16_t c : s) put(c);
    return out;
}

}  // namespace

TEST(PlaylistFiles, EncodingsAndDamage) {
    qvtest::TempDir dir;
    const std::u16string extended = u"#EXTM3U\r\n#EXTINF:0,Café Müller\r\n/Musik/Café.mp3\r\n";
    const std::vector<ParseInfo> cafe = {{"/Musik/Caf%C3%A9.mp3", "Café Müller", -1}};
    struct FileCase {
        const char* name;
        std::string file;
        std::string bytes;
        std::vector<ParseInfo> expected;
    };
    const std::vector<FileCase> cases = {
        {"UTF-8", "a.m3u", "#EXTM3U\n#EXTINF:0,Café Müller\n/Musik/Café.mp3\n", cafe},
        {"UTF-8 with a byte-order mark", "b.m3u", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:0,Café Müller\n/Musik/Café.mp3\n", cafe},
        {"Windows-1252", "c.m3u", "#EXTM3U\r\n#EXTINF:0,Caf\xE9 M\xFCller\r\n/Musik/Caf\xE9.mp3\r\n", cafe},
        {"Windows-1252 curly quotes", "d.m3u", "#EXTINF:0,\x93Quoted\x94 \x80\n/a.mp3\n",
         {{"/a.mp3", "\u201CQuoted\u201D \u20AC", -1}}},
        {"UTF-16LE with mark", "e.m3u", utf16(extended, false, true), cafe},
        {"UTF-16BE with mark", "f.m3u", utf16(extended, true, true), cafe},
        {"UTF-16LE without mark", "g.m3u", utf16(extended, false, false), cafe},
        {"empty file", "h.m3u", "", {}},
        {"only a mark", "i.m3u", "\xEF\xBB\xBF", {}},
        {"UTF-16 cut in the middle of a character", "j.m3u", utf16(u"/a.mp3\n", false, true) + "x",
         {{"%C3%BF%C3%BE/%00a%00.%00m%00p%003%00", "", -1}, {"%00x", "", -1}}},
        {"RAM in Windows-1252", "l.ram", "rtsp://h/Gr\xFC\xDF.rm?start=1\n", {{"rtsp://h/Grüß.rm", "rtsp://h/Grüß.rm", -1}}},
        {"CUE in UTF-16LE", "m.cue",
         utf16(u"PERFORMER \"X\"\r\nFILE \"Ängste.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"Eins\"\r\n"
               u"    INDEX 01 01:02:03\r\n",
               false, true),
         {{dir.path() + "/Ängste.flac", "Eins", 62}}},
        {"ASX in UTF-8 with mark", "n.asx", "\xEF\xBB\xBF<ASX version=\"3.0\"><Entry><Ref href=\"mms://h/a\"/></Entry></ASX>",
         {{"mms://h/a", "", -1}}},
        {"ASX XML form in UTF-16 declaring another encoding", "o.asx",
         utf16(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><asx><ref href=\"http://h/é.asf\"/></asx>", false, true),
         {{"http://h/é.asf", "", -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::writeFile(dir / c.file, c.bytes);
        EXPECT_EQ(readPlaylist(dir / c.file, dir.path()), c.expected);
    }
}

TEST(PlaylistFiles, MissingFileHasNoText) {
    qvtest::TempDir dir;
    EXPECT_FALSE(kit::stringWithContentsOfFile(dir / "none.m3u", nullptr));
    EXPECT_FALSE(kit::stringWithContentsOfFile(dir / "none.m3u", kit::kASCIIStringEncoding));
}

// External entities and DTDs named by an ASX file are never read: a file that an entity points
// at does not reach the entries, and nothing is fetched from the network.
TEST(PlaylistFiles, ASXNeverReadsExternalEntities) {
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "secret.xml", "<ref href=\"file:///leaked/secret\"/>");
    qvtest::writeFile(dir / "evil.dtd", "<!ENTITY inner SYSTEM \"" + dir / "secret.xml" + "\">");
    const std::string text = "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE asx SYSTEM \"" + dir / "evil.dtd" + "\" [\n"
                             "  <!ENTITY e SYSTEM \"file://" + dir / "secret.xml" + "\">\n"
                             "  <!ENTITY remote SYSTEM \"http://127.0.0.1:9/x.xml\">\n"
                             "]>\n"
                             "<asx><ref href=\"mms://h/first\"/>&e;&remote;&inner;<ref href=\"mms://h/last\"/></asx>";
    auto entries = ParseFile().ParseASX(text);
    for (const auto& e : entries) EXPECT_EQ(e.origURL.find("leaked"), std::string::npos) << e.origURL;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().origURL, "mms://h/first");
}
