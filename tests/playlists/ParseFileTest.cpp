#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/ParseFile.h"
#include "tests/playlists/PrintParseInfo.h"

namespace {

ParseInfo entry(std::string url, std::string title = "", std::int64_t start = -1) {
    return ParseInfo{std::move(url), std::move(title), start};
}

struct Case {
    const char* name;
    std::string text;
    std::vector<ParseInfo> expected;
};

}  // namespace

// Real-world shapes: players' exports, the play-all lists the source browsers write, hand-made
// lists with comments, Windows line ends and damage.
TEST(ParseM3U, Table) {
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"only the header", "#EXTM3U\n", {}},
        {"only the header without line end", "#EXTM3U", {}},
        {"plain list", "/Music/a.mp3\n/Music/b.mp3\n", {entry("/Music/a.mp3"), entry("/Music/b.mp3")}},
        {"extended list",
         "#EXTM3U\n#EXTINF:123,Artist - Song One\n/Music/a b.mp3\n#EXTINF:-1,Radio\nhttp://127.0.0.1:8000/live\n",
         {entry("/Music/a%20b.mp3", "Artist - Song One"), entry("http://127.0.0.1:8000/live", "Radio")}},
        {"play-all list of a source browser",
         "#EXTM3U\n#EXTINF:0,Holiday.mp4\nhttp://127.0.0.1:12346/readfile?protocol=nfs&src=%2Fv%2FHoliday.mp4\n"
         "#EXTINF:0,Talk.mp3\nsmb://host/share/Talk.mp3\n",
         {entry("http://127.0.0.1:12346/readfile?protocol=nfs&src=%2Fv%2FHoliday.mp4", "Holiday.mp4"),
          entry("smb://host/share/Talk.mp3", "Talk.mp3")}},
        {"windows line ends and blank lines",
         "#EXTM3U\r\n\r\n#EXTINF:10,One\r\n  C:\\Music\\one.mp3\r\n\r\n\r\ntwo.mp3\r\n",
         {entry("C:\\Music\\one.mp3", "One"), entry("two.mp3")}},
        {"title keeps its leading space", "#EXTINF:5, Spaced\na.mp3\n", {entry("a.mp3", " Spaced")}},
        {"title keeps later commas", "#EXTINF:5,Bach, J.S. - Air\na.mp3\n", {entry("a.mp3", "Bach, J.S. - Air")}},
        {"empty title after the comma", "#EXTINF:5,\na.mp3\n", {entry("a.mp3")}},
        {"later EXTINF replaces the title", "#EXTINF:1,First\n#EXTINF:2,Second\na.mp3\n", {entry("a.mp3", "Second")}},
        {"other comments are skipped", "#EXTM3U\n#PLAYLIST:Mine\n#EXTGRP:x\n#extinf:1,small\na.mp3\n",
         {entry("a.mp3")}},
        {"title does not carry over", "#EXTINF:1,One\na.mp3\nb.mp3\n", {entry("a.mp3", "One"), entry("b.mp3")}},
        {"EXTINF without a comma names no title", "#EXTINF:1 no comma\na.mp3\n#EXTINF:2,Real, title\nb.mp3\n",
         {entry("a.mp3"), entry("b.mp3", "Real, title")}},
        {"trailing comments make no entry", "a.mp3\n#EXTINF:1,Dangling\n#END\n", {entry("a.mp3")}},
        {"non-ASCII location is escaped", "#EXTINF:1,Café\n/Musique/Café.mp3\n",
         {entry("/Musique/Caf%C3%A9.mp3", "Café")}},
        {"a URL with an escape and a space is escaped as a whole", "http://h/a%20b c.mp3\n",
         {entry("http://h/a%2520b%20c.mp3")}},
        {"unicode line and paragraph separators end lines", "a.mp3\u2028b.mp3\u2029c.mp3\u0085d.mp3",
         {entry("a.mp3"), entry("b.mp3"), entry("c.mp3"), entry("d.mp3")}},
        {"location without line end at the end", "#EXTM3U\n#EXTINF:1,T\nlast.mp3", {entry("last.mp3", "T")}},
        {"header after blank lines", "\n\n#EXTM3U junk\na.mp3", {entry("a.mp3")}},
        {"binary junk stays one entry per line", std::string("\x01\x02\xff\xfe\n\x80", 6),
         {entry("%01%02%FF%FE"), entry("%80")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFile().ParseM3U(c.text), c.expected);
    }
}

TEST(ChangeToUFT8Encoding, EscapesOnlyWhatNeedsIt) {
    ParseFile p;
    struct Escape {
        std::string in, out;
    };
    for (const auto& c : std::vector<Escape>{
             {"http://host/a.mp3?x=1&y=2#t", "http://host/a.mp3?x=1&y=2#t"},  // nothing to escape
             {"a<b>.mp3", "a<b>.mp3"},                                        // no space, ASCII: unchanged
             {"a <b>.mp3", "a%20%3Cb%3E.mp3"},
             {"/日本/曲.mp3", "/%E6%97%A5%E6%9C%AC/%E6%9B%B2.mp3"},
             {std::string("a\0b", 3), "a%00b"},
             {"x y%41", "x%20y%2541"},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(p.ChangeToUFT8Encoding(c.in), c.out);
    }
}

TEST(ParseRAM, Table) {
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"blank lines only", "\n \r\n\t\n", {}},
        {"one clip with a start query", "rtsp://host/clip.rm?start=10\n",
         {entry("rtsp://host/clip.rm", "rtsp://host/clip.rm")}},
        {"several clips, comments are clips too", "  pnm://h/a.ra\r\n\r\n# note\nhttp://h/b.rm?title=x?y\n",
         {entry("pnm://h/a.ra", "pnm://h/a.ra"), entry("# note", "# note"),
          entry("http://h/b.rm", "http://h/b.rm")}},
        {"no escaping", "rtsp://h/a b.rm\n", {entry("rtsp://h/a b.rm", "rtsp://h/a b.rm")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFile().ParseRAM(c.text), c.expected);
    }
}

namespace {
// A sheet as a CD ripper writes it.
const std::string kRipperSheet =
    "REM GENRE Jazz\r\n"
    "REM DATE 1959\r\n"
    "PERFORMER \"Quartet\"\r\n"
    "TITLE \"Album\"\r\n"
    "FILE \"Quartet - Album.flac\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Opening\"\r\n"
    "    PERFORMER \"Quartet\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Second Piece\"\r\n"
    "    INDEX 00 03:23:10\r\n"
    "    INDEX 01 03:25:40\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE \"Long\"\r\n"
    "    INDEX 01 75:30:00\r\n";
}  // namespace

TEST(ParseCUE, RipperSheet) {
    auto entries = ParseFile().ParseCUEFilePath(kRipperSheet, "/media/Jazz/");
    ASSERT_TRUE(entries);
    const std::string file = "/media/Jazz/Quartet - Album.flac";
    EXPECT_EQ(*entries, (std::vector<ParseInfo>{entry(file, "Opening", 0), entry(file, "Second Piece", 205),
                                                entry(file, "Long", 4530)}));
}

TEST(ParseCUE, Table) {
    struct CueCase {
        const char* name;
        std::string text;
        std::optional<std::vector<ParseInfo>> expected;
    };
    const std::string f = "/d/a.wav";
    const std::vector<CueCase> cases = {
        {"empty", "", std::nullopt},
        {"no FILE line", "TITLE \"x\"\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", std::nullopt},
        {"lower-case file is no FILE line", "file \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", std::nullopt},
        {"name without closing quote", "FILE \"a.wav WAVE\nTRACK 01\nINDEX 01 00:00:00\n", std::nullopt},
        {"no TRACK", "FILE \"a.wav\" WAVE\n", std::vector<ParseInfo>{}},
        {"sheet starting with FILE", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"T\"\nINDEX 01 00:01:00\n",
         std::vector<ParseInfo>{entry(f, "T", 1)}},
        {"track without INDEX 01 is left out",
         "X\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"A\"\nINDEX 00 00:00:00\nTRACK 02 AUDIO\nTITLE \"B\"\n"
         "INDEX 01 01:00:00\n",
         std::vector<ParseInfo>{entry(f, "B", 60)}},
        {"TRACK inside a title starts a block",
         "X\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"TRACK ONE\"\nINDEX 01 00:02:00\n",
         std::vector<ParseInfo>{entry(f, "", 2)}},
        {"keywords in a track in any case", "X\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n title \"t\"\n index 01 00:03:00\n",
         std::vector<ParseInfo>{entry(f, "t", 3)}},
        {"INDEX 01 before the title and no title",
         "X\nFILE \"a.wav\" WAVE\nTRACK 01\nINDEX 01 00:04:00\nTITLE \"late\"\nTRACK 02\nINDEX 01 00:05:00\n",
         std::vector<ParseInfo>{entry(f, "late", 4), entry(f, "", 5)}},
        {"later FILE lines are ignored",
         "X\nFILE \"a.wav\" WAVE\nTRACK 01\nINDEX 01 00:00:00\nFILE \"b.wav\" WAVE\nTRACK 02\nINDEX 01 00:00:00\n",
         std::vector<ParseInfo>{entry(f, "", 0), entry(f, "", 0)}},
        {"broken times are left out",
         "X\nFILE \"a.wav\" WAVE\nTRACK 01\nINDEX 01 xx:00:00\nTRACK 02\nINDEX 01 5\nTRACK 03\nINDEX 01 999999999999:00:00\n",
         std::vector<ParseInfo>{}},
        {"empty block at the end makes nothing", "X\nFILE \"a.wav\" WAVE\nTRACK 01\nINDEX 01 00:00:00\nTRACK",
         std::vector<ParseInfo>{entry(f, "", 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFile().ParseCUEFilePath(c.text, "/d"), c.expected);
    }
}

TEST(ParseCUE, FolderJoin) {
    const std::string sheet = "FILE \"x.flac\" WAVE\nTRACK 01\nINDEX 01 00:00:00\n";
    for (auto [folder, path] : std::vector<std::pair<std::string, std::string>>{
             {"/a/b", "/a/b/x.flac"}, {"/a/b/", "/a/b/x.flac"}, {"/", "/x.flac"}, {"", "x.flac"}}) {
        SCOPED_TRACE(folder);
        auto e = ParseFile().ParseCUEFilePath(sheet, folder);
        ASSERT_TRUE(e && e->size() == 1);
        EXPECT_EQ((*e)[0].origURL, path);
    }
}

TEST(ParseASX, TextForm) {
    const std::vector<Case> cases = {
        {"typical",
         "<ASX version=\"3.0\">\r\n<Title>Radio</Title>\r\n<Entry>\r\n<Ref href=\"mms://127.0.0.1/a\"/>\r\n"
         "<Ref href=\"http://127.0.0.1/b.asf\"/>\r\n</Entry>\r\n</ASX>\r\n",
         {entry("mms://127.0.0.1/a"), entry("http://127.0.0.1/b.asf")}},
        {"small letters", "  <asx version=\"3.0\"><entry><ref href=\"mms://host/a\"/></entry></asx>",
         {entry("mms://host/a")}},
        {"no reference", "<asx><entry><title>x</title></entry></asx>", {}},
        {"empty quoted value ends the list", "<asx><ref href=\"\"/><ref href=\"mms://h/b\"/></asx>", {}},
        {"value without closing quote ends the list", "<asx><ref href=\"mms://h/a\"/><ref href=\"mms://h/b", {entry("mms://h/a")}},
        {"short values are kept in text form", "<asx><ref href=\"a\"/></asx>", {entry("a")}},
        {"entities are not decoded", "<asx><ref href=\"http://h/a?x=1&amp;y=2\"/></asx>",
         {entry("http://h/a?x=1&amp;y=2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFile().ParseASX(c.text), c.expected);
    }
}

TEST(ParseASX, XMLForm) {
    const std::vector<Case> cases = {
        {"declaration first",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<asx version=\"3.0\"><entry>"
         "<ref href=\"mms://127.0.0.1/a\"/><ref HREF=\"http://127.0.0.1/B\" href=\"http://ignored\"/></entry></asx>",
         {entry("mms://127.0.0.1/a"), entry("http://127.0.0.1/B")}},
        {"capital REF elements do not count", "<!-- c --><asx><REF href=\"mms://h/a\"/><Ref href=\"mms://h/b\"/></asx>",
         {}},
        {"short references are dropped", "<?xml version=\"1.0\"?><asx><ref href=\"abcdef\"/><ref href=\"abcdefg\"/></asx>",
         {entry("abcdefg")}},
        {"carriage returns trimmed before the length test",
         "<?xml version=\"1.0\"?><asx><ref href=\"&#13;abcdef&#13;\"/><ref href=\"&#13;mms://h/x&#13;\"/></asx>",
         {entry("mms://h/x")}},
        {"reference without an address adds nothing", "<?xml version=\"1.0\"?><asx><ref/><ref src=\"x\"/></asx>", {}},
        {"entities in attributes", "<?xml version=\"1.0\"?><asx><ref href=\"http://h/?a=1&amp;b=2\"/></asx>",
         {entry("http://h/?a=1&b=2")}},
        {"a parse error keeps what came before",
         "<?xml version=\"1.0\"?><asx><ref href=\"mms://h/one\"/><ref href=\"mms://h/two\"/><broken <ref "
         "href=\"mms://h/three\"/></asx>",
         {entry("mms://h/one"), entry("mms://h/two")}},
        {"not XML at all", "just some text", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseFile().ParseASX(c.text), c.expected);
    }
}

TEST(ParseASX, OneParserServesSeveralParses) {
    ParseFile p;
    EXPECT_EQ(p.ParseASX("<?xml version=\"1.0\"?><asx><ref href=\"mms://h/a\"/></asx>").size(), 1u);
    EXPECT_EQ(p.ParseASX("<?xml version=\"1.0\"?><asx><ref href=\"mms://h/b\"/></asx>"),
              std::vector<ParseInfo>{entry("mms://h/b")});
}
