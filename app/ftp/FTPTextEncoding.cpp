#include "app/ftp/FTPTextEncoding.h"

#include <array>

#include "kit/foundation/Text.h"

namespace ftp {

namespace {

struct Row {
    const char* name;
    std::uint32_t number;
    const char* converter;
};

// Where no library has a converter of the encoding itself, the published set it extends stands
// in for it: Mac traditional Chinese is Big5 and Mac simplified Chinese is EUC-CN with a few
// Mac-only single bytes, and Big5-E is Big5 with added characters.
constexpr std::array<Row, 40> kTable{{
    {"UTF-8", 0x08000100, "UTF-8"},
    {"EUC-JP", 0x0920, "EUC-JP"},
    {"EUC-CN", 0x0930, "EUC-CN"},
    {"EUC-TW", 0x0931, "EUC-TW"},
    {"EUC-KR", 0x0940, "EUC-KR"},
    {"ISO-8859-1(Latin1)", 0x0201, "ISO-8859-1"},
    {"ISO-8859-2(Latin2)", 0x0202, "ISO-8859-2"},
    {"ISO-8859-3(Latin3)", 0x0203, "ISO-8859-3"},
    {"ISO-8859-4(Latin4)", 0x0204, "ISO-8859-4"},
    {"ISO-8859-5(Cyrillic)", 0x0205, "ISO-8859-5"},
    {"ISO-8859-6(Arabic)", 0x0206, "ISO-8859-6"},
    {"ISO-8859-7(Greek)", 0x0207, "ISO-8859-7"},
    {"ISO-8859-8(Hebrew)", 0x0208, "ISO-8859-8"},
    {"ISO-8859-9(Latin5)", 0x0209, "ISO-8859-9"},
    {"ISO-8859-10(Latin6)", 0x020A, "ISO-8859-10"},
    {"ISO-8859-11(LatinThai)", 0x020B, "ISO-8859-11"},
    {"ISO-8859-13(Latin7)", 0x020D, "ISO-8859-13"},
    {"ISO-8859-14(Latin8)", 0x020E, "ISO-8859-14"},
    {"ISO-8859-15(Latin9)", 0x020F, "ISO-8859-15"},
    {"ISO-8859-16(Latin10)", 0x0210, "ISO-8859-16"},
    {"MacChineseTrad", 2, "BIG5"},
    {"MacChineseSimp", 25, "EUC-CN"},
    {"DOSChineseTrad", 0x0423, "CP950"},
    {"DOSChineseSimplif", 0x0421, "CP936"},
    {"GB_2312_80", 0x0630, "GB2312"},
    {"GBK_95", 0x0631, "GBK"},
    {"GB_18030_2000", 0x0632, "GB18030"},
    {"Big5", 0x0A03, "BIG5"},
    {"HZ_GB_2312", 0x0A05, "HZ"},
    {"Big5_HKSCS_1999", 0x0A06, "BIG5-HKSCS"},
    {"Big5_E", 0x0A09, "BIG5"},
    {"Cyrillic Windows-1251", 0x0502, "CP1251"},
    {"Greek Windows-1253", 0x0503, "CP1253"},
    {"Turkish Windows-1254", 0x0504, "CP1254"},
    {"Hebrew Windows-1255", 0x0505, "CP1255"},
    {"Arabic Windows-1256", 0x0506, "CP1256"},
    {"BalticRim Windows-1257", 0x0507, "CP1257"},
    {"Vietnamese Windows-1258", 0x0508, "CP1258"},
    {"KoreanJohab Windows-1361", 0x0510, "JOHAB"},
    {"Shift-JIS", 0x0629, "SHIFT_JISX0213"},
}};

const Row* find(std::string_view name) {
    for (const auto& r : kTable)
        if (name == r.name) return &r;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& encodingNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& r : kTable) v.emplace_back(r.name);
        return v;
    }();
    return names;
}

bool isEncodingName(std::string_view name) { return find(name) != nullptr; }

std::uint32_t percentEncoding(std::string_view name) {
    auto* r = find(name);
    return r ? r->number : kTable[0].number;
}

std::string converterName(std::string_view name) {
    auto* r = find(name);
    return r ? r->converter : kTable[0].converter;
}

std::string decodeName(std::string_view raw, std::string_view encodingName) {
    if (auto text = kit::text::convertToUTF8PreferringIconv(raw, converterName(encodingName)))
        if (kit::text::isValidUTF8(*text)) return *text;
    if (kit::text::isValidUTF8(raw)) return std::string(raw);
    return kit::text::convertToUTF8(raw, "ISO-8859-1").value_or(std::string());
}

}  // namespace ftp
