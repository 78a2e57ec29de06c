#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/foundation/Crypto.h"
#include "kit/foundation/Keychain.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "tests/support/TempDir.h"

using namespace kit;

namespace {
unsigned modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}
// The password store's encryption done by the openssl tool: the key zero-padded to 32 bytes.
std::string opensslEncrypt(const std::string& plain, const std::string& key) {
    qvtest::TempDir tmp;
    qvtest::writeFile(tmp / "in", plain);
    std::string hexKey;
    for (int i = 0; i < 32; ++i) {
        char b[3];
        snprintf(b, sizeof b, "%02x", i < static_cast<int>(key.size()) ? static_cast<unsigned char>(key[i]) : 0);
        hexKey += b;
    }
    std::string out;
    qvtest::run("openssl enc -aes-256-cbc -K " + hexKey + " -iv 00000000000000000000000000000000 -base64 -A -in " +
                    (tmp / "in"),
                &out);
    return out;
}
}  // namespace

TEST(AESBase64, KnownAnswersAgainstOpensslEnc) {
    for (std::string pw : {"1234", "secret-password", "0123456789abcdef", "twenty-five-chars-long-pw", "ü-unicode"}) {
        SCOPED_TRACE(pw);
        std::string ours = AESBase64::encryptString(pw, "tarpequino5726");
        EXPECT_EQ(ours, opensslEncrypt(pw, "tarpequino5726"));
        EXPECT_EQ(ours, AESBase64::encryptString(pw, "tarpequino5726"));  // equal passwords, equal texts
    }
    // 4 to 15 bytes: one block, 24 characters; 16 to 25: two blocks, 44 characters; one line.
    EXPECT_EQ(AESBase64::encryptString("1234", "tarpequino5726").size(), 24u);
    EXPECT_EQ(AESBase64::encryptString("0123456789abcdef", "tarpequino5726").size(), 44u);
    // a key longer than 32 bytes is cut
    EXPECT_EQ(AESBase64::encryptString("x", std::string(40, 'k')), AESBase64::encryptString("x", std::string(32, 'k')));
}

TEST(AESBase64, LongTextsBreakEvery64CharactersWithCRLF) {
    std::string text = AESBase64::encryptString(std::string(100, 'a'), "k");
    // 112 bytes of ciphertext are 152 characters: lines of 64, 64 and 24
    auto first = text.find("\r\n");
    ASSERT_EQ(first, 64u);
    EXPECT_EQ(text.find("\r\n", first + 2), 130u);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(base64Decode(text)->size(), 112u);
}

TEST(Base64, RoundTripAndRejects) {
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = base64Encode(s);
        auto dec = base64Decode(enc);
        ASSERT_TRUE(dec);
        EXPECT_EQ(std::string(dec->begin(), dec->end()), s);
    }
    EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    EXPECT_FALSE(base64Decode("Zm9v!"));
    EXPECT_FALSE(base64Decode("Zg==Zg"));
}

TEST(Keychain, RoundTripFileModesAndNoClearText) {
    qvtest::TestHome env;
    EXPECT_EQ(Keychain::get("smb", "bob@host"), std::nullopt);
    ASSERT_TRUE(Keychain::set("smb", "bob@host", "hunter2-secret"));
    ASSERT_TRUE(Keychain::set("box_api_refresh_token", "box", "refresh-xyz"));
    EXPECT_EQ(Keychain::get("smb", "bob@host"), "hunter2-secret");
    EXPECT_EQ(Keychain::get("box_api_refresh_token", "box"), "refresh-xyz");
    ASSERT_TRUE(Keychain::set("smb", "bob@host", "changed"));
    EXPECT_EQ(Keychain::get("smb", "bob@host"), "changed");

    EXPECT_EQ(modeOf(Keychain::folder()), 0700u);
    EXPECT_EQ(modeOf(Keychain::folder() + "/keychain.db"), 0600u);
    EXPECT_EQ(modeOf(Keychain::folder() + "/keychain.key"), 0600u);
    std::string raw = qvtest::readFile(Keychain::folder() + "/keychain.db");
    EXPECT_EQ(raw.find("changed"), std::string::npos);
    EXPECT_EQ(raw.find("refresh-xyz"), std::string::npos);

    EXPECT_TRUE(Keychain::remove("smb", "bob@host"));
    EXPECT_FALSE(Keychain::remove("smb", "bob@host"));
    EXPECT_EQ(Keychain::get("smb", "bob@host"), std::nullopt);
    EXPECT_EQ(Keychain::get("box_api_refresh_token", "box"), "refresh-xyz");
}

TEST(Keychain, TamperedFileGivesNothingAndIsNotTrusted) {
    qvtest::TestHome env;
    ASSERT_TRUE(Keychain::set("s", "a", "v"));
    std::string path = Keychain::folder() + "/keychain.db";
    std::string raw = qvtest::readFile(path);
    raw[raw.size() / 2] ^= 1;
    qvtest::writeFile(path, raw);
    EXPECT_EQ(Keychain::get("s", "a"), std::nullopt);
}

namespace {
std::vector<std::string> logged;
}

TEST(Log, QuietByDefaultAndNeverWritesCredentials) {
    logged.clear();
    log::setSink([](log::Level, std::string_view line) { logged.emplace_back(line); });
    log::setLevel(log::Level::Error);
    log::info("smb", "listing %@", "smb://bob:pw@h/s");
    EXPECT_TRUE(logged.empty());
    log::error("smb", "cannot open %@", "smb://bob:pw@h/s");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].find("pw"), std::string::npos);
    EXPECT_NE(logged[0].find("smb://***@h/s"), std::string::npos);
    log::setSink(nullptr);
}
