// The FTP client's pieces that need no server: LIST lines of Unix and Windows servers (links, odd
// dates, names in GBK and Latin-1), the text-encoding table, typed locations, size texts, local
// names of downloads and the passive-mode setting.
#include <gtest/gtest.h>

#include <ctime>

#include "app/ftp/DownloadDelegate.h"
#include "app/ftp/FTPServerAccess.h"
#include "app/ftp/FTPTextEncoding.h"
#include "app/ftp/FileInfo.h"
#include "app/ftp/listViewController.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/FTPRemoteFiles.h"
#include "tests/support/TempDir.h"

using kit::net::FTPRemoteFiles;
using kit::net::RemoteEntry;
using T = RemoteEntry::Type;

namespace {

// Year, month (1-12), day, hour and minute of an entry's date, in UTC.
std::string ymdhm(const RemoteEntry& e) {
    if (!e.date) return "none";
    std::time_t t = std::chrono::system_clock::to_time_t(*e.date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
    return buf;
}

FTPRemoteFiles::Options decodingWith(const std::string& encoding) {
    FTPRemoteFiles::Options o;
    o.decodeName = [encoding](std::string_view raw) { return ftp::decodeName(raw, encoding); };
    return o;
}

}  // namespace

TEST(FTPListingLines, UnixWindowsLinksAndOddDates) {
    struct Case {
        const char* line;
        const char* name;
        T type;
        std::optional<std::uint64_t> size;
        const char* target;
        const char* date;  // "" when it depends on today
        const char* permissions;
    };
    for (const auto& c : {
             Case{"-rw-r--r--   1 owner    group      1234 Mar  3  2019 film one.mkv", "film one.mkv", T::File, 1234, "",
                  "2019-03-03 00:00", "-rw-r--r-- "},
             Case{"drwxr-sr-x   2 owner    group      4096 Jan  1  1970 Old", "Old", T::Folder, 4096, "",
                  "1970-01-01 00:00", "drwxr-sr-x "},
             Case{"-rwsr-xr-T   1 owner    group         7 Feb 29  2024 leap.mp3", "leap.mp3", T::File, 7, "",
                  "2024-02-29 00:00", "-rwsr-xr-T "},
             Case{"lrwxrwxrwx   1 owner    group        14 Jun 30  2020 abs -> /data/film.mkv", "abs", T::Link, 14,
                  "/data/film.mkv", "2020-06-30 00:00", "lrwxrwxrwx "},
             Case{"lrwxrwxrwx   1 owner    group         4 Jun 30  2020 rel dir -> sub/", "rel dir", T::Link, 4, "sub/",
                  "2020-06-30 00:00", "lrwxrwxrwx "},
             Case{"-rw-r--r--   1 owner            99 2021-11-05 17:45  two  blanks.avi", " two  blanks.avi", T::File, 99,
                  "", "2021-11-05 17:45", "-rw-r--r-- "},
             Case{"-rw-r--r-- 1 0 0 5 Dec 18 07:37 time.mkv", "time.mkv", T::File, 5, "", "", "-rw-r--r-- "},
             Case{"crw-rw-rw-   1 root     root       1,   3 Jan 15  2020 null", "null", T::Other, 3, "",
                  "2020-01-15 00:00", "?rw-rw-rw- "},
             Case{"01-15-24  10:30AM       <DIR>          Dos Folder", "Dos Folder", T::Folder, std::nullopt, "",
                  "2024-01-15 10:30", "???????????"},
             Case{"12-31-1999  12:05AM           5000 midnight.mp4", "midnight.mp4", T::File, 5000, "",
                  "1999-12-31 00:05", "???????????"},
             Case{"02-29-2024  12:59PM     3000000000 big.mkv", "big.mkv", T::File, 3000000000ull, "", "2024-02-29 12:59",
                  "???????????"},
             Case{"2023-07-04  22:15                 8 iso.wav", "iso.wav", T::File, 8, "", "2023-07-04 22:15",
                  "???????????"},
         }) {
        SCOPED_TRACE(c.line);
        auto entries = FTPRemoteFiles::parseListing(c.line, {});
        ASSERT_EQ(entries.size(), 1u);
        const auto& e = entries[0];
        EXPECT_EQ(e.rawName, c.name);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.linkTarget, c.target);
        if (*c.date) EXPECT_EQ(ymdhm(e), c.date);
        else EXPECT_TRUE(e.date);
        EXPECT_EQ(listViewController::permissionText(e), c.permissions);
    }
}

TEST(FTPListingLines, DatesThatDoNotExistAndUnknownLayoutsAreNotRead) {
    std::size_t unreadable = 0;
    auto entries = FTPRemoteFiles::parseListing(
        "total 3\r\n"
        "-rw-r--r-- 1 o g 1 Feb 29 2023 no leap day.mkv\r\n"
        "-rw-r--r-- 1 o g 1 Apr 31 2020 thirty-first.mkv\r\n"
        "13-01-2020  10:30AM 12 month thirteen.mkv\r\n"
        "01-01-2020  13:30PM 12 pm thirteen.mkv\r\n"
        "-rw-r--r-- 1 o g 1 Foo 12 2020 no month.mkv\r\n"
        "+i8388621.29609,m824255902,/,\tmodern layout\r\n"
        "\r\n",
        {}, &unreadable);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(unreadable, 6u);
}

TEST(FTPListingLines, RawNamesDecodedWithTheServersEncoding) {
    // "电影.mkv" in GBK, "café.mkv" in Latin-1, a link whose target is GBK too.
    std::string gbk = "\xb5\xe7\xd3\xb0.mkv";
    std::string latin = "caf\xe9.mkv";
    std::string listing = "-rw-r--r-- 1 o g 10 Jan  1  2020 " + gbk + "\r\n-rw-r--r-- 1 o g 11 Jan  1  2020 " + latin +
                          "\r\nlrwxrwxrwx 1 o g 4 Jan  1  2020 link -> " + gbk + "\r\n";
    auto asGBK = FTPRemoteFiles::parseListing(listing, decodingWith("GBK_95"));
    ASSERT_EQ(asGBK.size(), 3u);
    EXPECT_EQ(asGBK[0].rawName, gbk);
    EXPECT_EQ(asGBK[0].name, "\xe7\x94\xb5\xe5\xbd\xb1.mkv");
    EXPECT_EQ(asGBK[2].linkTarget, gbk);  // the target keeps its bytes
    auto asLatin = FTPRemoteFiles::parseListing(listing, decodingWith("ISO-8859-1(Latin1)"));
    EXPECT_EQ(asLatin[1].name, "caf\xc3\xa9.mkv");
    // A name that is not valid in the server's encoding is still shown (UTF-8, else Latin-1).
    auto asUTF8 = FTPRemoteFiles::parseListing(listing, decodingWith("UTF-8"));
    EXPECT_EQ(asUTF8[1].name, "caf\xc3\xa9.mkv");
    EXPECT_TRUE(kit::text::isValidUTF8(asUTF8[0].name));
}

TEST(FTPTextEncodings, FortyNamesEachReadingItsCharacterSet) {
    const auto& names = ftp::encodingNames();
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(names.front(), "UTF-8");
    EXPECT_EQ(names[5], "ISO-8859-1(Latin1)");
    EXPECT_EQ(names.back(), "Shift-JIS");
    for (const auto& n : names) EXPECT_TRUE(ftp::isEncodingName(n)) << n;
    EXPECT_FALSE(ftp::isEncodingName("utf-8"));
    EXPECT_FALSE(ftp::isEncodingName("ISO-8859-12"));
    // Every name has a converter on this machine: "A-z" reads as itself in every one of them.
    for (const auto& n : names) EXPECT_EQ(ftp::decodeName("Az09-_.mkv", n), "Az09-_.mkv") << n;
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    for (const auto& c : {Case{"GBK_95", "\xb5\xe7\xd3\xb0", "\xe7\x94\xb5\xe5\xbd\xb1"},
                          Case{"GB_18030_2000", "\xb5\xe7\xd3\xb0", "\xe7\x94\xb5\xe5\xbd\xb1"},
                          Case{"Big5", "\xb9\x71\xbc\x76", "\xe9\x9b\xbb\xe5\xbd\xb1"},
                          Case{"EUC-JP", "\xb1\xc7\xb2\xe8", "\xe6\x98\xa0\xe7\x94\xbb"},
                          Case{"Shift-JIS", "\x89\x66\x89\xe6", "\xe6\x98\xa0\xe7\x94\xbb"},
                          Case{"EUC-KR", "\xbf\xb5\xc8\xad", "\xec\x98\x81\xed\x99\x94"},
                          Case{"Cyrillic Windows-1251", "\xf4\xe8\xeb\xfc\xec", "\xd1\x84\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbc"},
                          Case{"ISO-8859-7(Greek)", "\xf4\xe1\xe9\xed\xe9\xe1", "\xcf\x84\xce\xb1\xce\xb9\xce\xbd\xce\xb9\xce\xb1"},
                          Case{"HZ_GB_2312", "~{5gS0~}", "\xe7\x94\xb5\xe5\xbd\xb1"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ftp::decodeName(c.bytes, c.name), c.text);
    }
    // The table's numbers; a name that is not in the table, or none, is UTF-8 (not Shift_JIS).
    EXPECT_EQ(ftp::percentEncoding("UTF-8"), 0x08000100u);
    EXPECT_EQ(ftp::percentEncoding("GBK_95"), 0x0631u);
    EXPECT_EQ(ftp::percentEncoding("Shift-JIS"), 0x0629u);
    EXPECT_EQ(ftp::percentEncoding("utf-8"), 0x08000100u);
    EXPECT_EQ(ftp::percentEncoding(""), 0x08000100u);
    EXPECT_EQ(ftp::percentEncoding("Klingon"), 0x08000100u);
    EXPECT_EQ(ftp::decodeName("caf\xc3\xa9", "Klingon"), "caf\xc3\xa9");
}

TEST(FTPLocations, TypedAddressesAndEscapes) {
    auto u = FileInfo::smartURLForString("  192.168.1.5:21/pub/  ");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->absoluteString(), "ftp://192.168.1.5:21/pub/");
    EXPECT_EQ(FileInfo::smartURLForString("FtP://host/a.mkv")->absoluteString(), "FtP://host/a.mkv");
    EXPECT_FALSE(FileInfo::smartURLForString("http://host/"));
    EXPECT_FALSE(FileInfo::smartURLForString("   "));
    EXPECT_FALSE(FileInfo::smartURLForString("host/with blank/"));

    auto l = ftp::Location::parse("10.0.0.2:2121/pub/%B5%E7%D3%B0/");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->host, "10.0.0.2");
    EXPECT_EQ(l->port, 2121);
    EXPECT_EQ(l->rawPath, "/pub/\xb5\xe7\xd3\xb0/");
    EXPECT_EQ(ftp::Location::parse("nas/")->port, 21);
    EXPECT_EQ(ftp::Location::parse("nas:21//mnt/disk/")->rawPath, "//mnt/disk/");
    EXPECT_FALSE(ftp::Location::parse("sftp://nas/"));

    // Names are escaped byte for byte, "+" included; escapes come back as the same bytes.
    EXPECT_EQ(kit::url::escapeBytes("a+b c/\xb5\xe7"), "a%2Bb%20c%2F%B5%E7");
    EXPECT_EQ(kit::url::escapeBytes("/a b/c", true), "/a%20b/c");
    EXPECT_EQ(kit::url::unescapeBytes("a%2Bb%20c%zz%4"), "a+b c%zz%4");
}

TEST(FTPDownloadNames, SizeTextsLocalNamesAndStatus) {
    struct Size {
        std::uint64_t bytes;
        const char* text;
    };
    for (auto c : {Size{1, "1 byte"}, Size{1000, "1000 bytes"}, Size{1536, "1.5 KB"}, Size{5ull << 30, "5 GB"},
                   Size{104858, "0.1 MB"}, Size{2048, "2 KB"}, Size{1023, "1023 bytes"}})
        EXPECT_EQ(DownloadDelegate::stringForFileSize(c.bytes), c.text) << c.bytes;

    EXPECT_EQ(DownloadDelegate::localName("ftp://h:21/a%20b%2Bc.mp3", "UTF-8"), "a b+c.mp3");
    EXPECT_EQ(DownloadDelegate::localName("ftp://h:21/a+b.mp3", "UTF-8"), "a b.mp3");
    EXPECT_EQ(DownloadDelegate::localName("ftp://h:21/%B5%E7%D3%B0.mkv", "GBK_95"), "\xe7\x94\xb5\xe5\xbd\xb1.mkv");

    // The entry names no login in its URL; its item reads the server's path as bytes.
    DownloadDelegate d("ftp://h:2121/dir/%B5%E7%D3%B0.mkv", "al@ce", "p:ss", std::string("GBK_95"));
    d.setPassiveModeString("h");
    d.setCfSize(700);
    auto item = d.item();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->path, "/dir/\xb5\xe7\xd3\xb0.mkv");
    EXPECT_EQ(item->name, "\xe7\x94\xb5\xe5\xbd\xb1.mkv");
    EXPECT_EQ(item->size, 700u);
    EXPECT_FALSE(DownloadDelegate::itemForEntry(kit::Value::array({"ftp://h/dir/", "", "", 0})));

    remote::DownloadQueue::Progress p;
    p.state = remote::DownloadQueue::State::Running;
    p.done = 1000000;
    p.total = 4000000;
    EXPECT_EQ(DownloadDelegate::strStatus(p), "1000000/4000000           25.0%");
    p.state = remote::DownloadQueue::State::Failed;
    p.error = kit::net::RemoteError::of(kit::net::RemoteError::Kind::Timeout);
    EXPECT_EQ(DownloadDelegate::strStatus(p), "Network read error");
    p.error = kit::net::RemoteError::of(kit::net::RemoteError::Kind::AccessDenied);
    EXPECT_EQ(DownloadDelegate::strStatus(p), "Stream open error");
}

TEST(FTPPassiveMode, KeptApartFromOtherSettingsWithTheOldKeyStillRead) {
    qvtest::TestHome home;
    auto& d = kit::UserDefaults::standardUserDefaults();
    EXPECT_TRUE(ftp::isPassive("192.168.1.5"));
    ftp::setPassiveModeValue("192.168.1.5", false);
    EXPECT_FALSE(ftp::isPassive("192.168.1.5"));
    EXPECT_TRUE(d.objectForKey("192.168.1.5").isNull());  // no top-level setting named by an address
    // An address spelled like another setting cannot change it.
    d.setObject("ColorScheme", kit::Value(std::int64_t{2}));
    ftp::setPassiveModeValue("ColorScheme", false);
    EXPECT_EQ(d.objectForKey("ColorScheme").toInteger(), 2);
    EXPECT_FALSE(ftp::isPassive("ColorScheme"));
    // A value stored by an earlier version under the address itself is still read.
    d.setObject("nas.local", kit::Value("NO"));
    EXPECT_FALSE(ftp::isPassive("nas.local"));
    ftp::setPassiveModeValue("nas.local", true);
    EXPECT_TRUE(ftp::isPassive("nas.local"));
    // "YES", found servers' key, is never active.
    EXPECT_TRUE(ftp::isPassive("YES"));
}
