#include "app/settings/CheckMarkLists.h"

#include <stdexcept>

#include "app/settings/SettingsKeys.h"

namespace checkmark {

namespace {

std::vector<CheckMarkChoice> choices(std::initializer_list<std::string_view> texts) {
    std::vector<CheckMarkChoice> out;
    for (auto t : texts) out.push_back({std::string(t), std::string(t), {}});
    return out;
}

std::vector<CheckMarkChoice> withDefault(std::initializer_list<std::string_view> texts) {
    auto out = choices({"Default"});
    for (auto& c : choices(texts)) out.push_back(c);
    return out;
}

const std::initializer_list<std::string_view> kSeconds = {"2",  "5",  "10",  "15",  "20", "30",
                                                          "60", "90", "120", "180", "300"};

std::vector<CheckMarkList> makeLists() {
    std::vector<CheckMarkList> l;
    l.reserve(32);  // `add` hands out references into it
    auto add = [&](std::string_view cls, std::string_view key, std::vector<CheckMarkChoice> c) -> CheckMarkList& {
        auto& list = l.emplace_back();
        list.className = cls;
        list.key = key;
        list.choices = std::move(c);
        return list;
    };
    using namespace settings;
    add("AudioIndexListController", kAudioIndex, withDefault({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    add("AudioChannelsListController", kAudioChannels, withDefault({"Stereo", "Left", "Right", "Reverse stereo"}));
    auto& tvOut = add("TVOutListController", kTVOutIndex, choices({"Turn off", "Turn on once", "Turn on always"}));
    tvOut.choices[0].stored = "None";
    auto& resolution = add("TVOutResolutionListController", kTVOutResolution,
                           withDefault({"Maximum Resolution", "640*480", "720*480", "720*576", "800*600", "852*480",
                                        "1024*768", "1280*720", "1280*1024", "1366*768", "1400*1050", "1440*900",
                                        "1920*1080", "1920*1200"}));
    resolution.savesWhenDisappearing = true;
    add("AspectRatioController", kAspectRatio,
        withDefault({"16:10", "16:9", "5:4", "4:3", "3:2", "2.39:1", "2.35:1", "2.21:1", "1.775:1", "1:1"}));
    auto& colorSpace = add("ColorSpaceViewController", kColorSpace, withDefault({"BT.601", "BT.709"}));
    colorSpace.savesWhenDisappearing = true;
    add("NetWorkCacheViewController", kNetworkCaching,
        withDefault({"Network Caching Level Lowest", "Network Caching Level Low", "Network Caching Level Normal",
                     "Network Caching Level High", "Network Caching Level Highest"}));
    add("SubtitleIndexListController", kSubtitleIndex,
        withDefault({"Subtitle Off", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    add("SRTEncodeListController", kSRTEncode,
        withDefault({"GB18030",      "UTF-8",        "UTF-16",       "UTF-16BE",     "UTF-16LE",     "Windows-1250",
                     "Windows-1251", "Windows-1252", "Windows-1253", "Windows-1254", "Windows-1255", "Windows-1256",
                     "Windows-1257", "Windows-1258", "Windows-874",  "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-6",
                     "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",  "ISO-8859-13",
                     "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "ISO-2022-KR",  "ISO-2022-TW",  "ISO-2022-CN-EXT",
                     "ISO-2022-JP-2", "KOI8-R",      "KOI8-U",       "EUC-CN",       "EUC-JP",       "Big5",
                     "Big5-HKSCS",   "Shift_JIS",    "CP949",        "VISCII"}));
    add("SubtitleFontListController", kSubtitleFont,
        withDefault({"AmericanTypewriter",
                     "AmericanTypewriter-Bold",
                     "AppleColorEmoji",
                     "AppleSDGothicNeo-Medium",
                     "ArialMT",
                     "Arial-BoldItalicMT",
                     "Arial-BoldMT",
                     "Arial-ItalicMT",
                     "ArialHebrew",
                     "ArialHebrew-Bold",
                     "ArialRoundedMTBold",
                     "BanglaSangamMN",
                     "BanglaSangamMN-Bold",
                     "Baskerville",
                     "Baskerville-Bold",
                     "Baskerville-BoldItalic",
                     "Baskerville-Italic",
                     "ChalkboardSE-Bold",
                     "ChalkboardSE-Regular",
                     "Cochin",
                     "Cochin-Bold",
                     "Cochin-BoldItalic",
                     "Cochin-Italic",
                     "Courier",
                     "Courier-Bold",
                     "Courier-BoldOblique",
                     "Courier-Oblique",
                     "CourierNewPS-BoldItalicMT",
                     "CourierNewPS-BoldMT",
                     "CourierNewPS-ItalicMT",
                     "CourierNewPSMT",
                     "DevanagariSangamMN",
                     "DevanagariSangamMN-Bold",
                     "Futura-CondensedExtraBold",
                     "Futura-Medium",
                     "Futura-MediumItalic",
                     "GeezaPro",
                     "GeezaPro-Bold",
                     "Georgia",
                     "Georgia-Bold",
                     "Georgia-BoldItalic",
                     "Georgia-Italic",
                     "GujaratiSangamMN",
                     "GujaratiSangamMN-Bold",
                     "GurmukhiMN",
                     "GurmukhiMN-Bold",
                     "STHeitiSC-Light",
                     "STHeitiSC-Medium",
                     "STHeitiTC-Light",
                     "STHeitiTC-Medium",
                     "Helvetica",
                     "Helvetica-Bold",
                     "Helvetica-BoldOblique",
                     "Helvetica-Oblique",
                     "HelveticaNeue",
                     "HelveticaNeue-Bold",
                     "HelveticaNeue-BoldItalic",
                     "HelveticaNeue-Italic",
                     "HiraKakuProN-W3",
                     "HiraMinProN-W3",
                     "HiraMinProN-W6",
                     "Kailasa",
                     "Kailasa-Bold",
                     "KannadaSangamMN",
                     "KannadaSangamMN-Bold",
                     "MalayalamSangamMN",
                     "MalayalamSangamMN-Bold",
                     "MarkerFelt-Thin",
                     "MarkerFelt-Wide",
                     "OriyaSangamMN",
                     "OriyaSangamMN-Bold",
                     "Palatino-Bold",
                     "Palatino-BoldItalic",
                     "Palatino-Italic",
                     "Palatino-Roman",
                     "SinhalaSangamMN",
                     "SinhalaSangamMN-Bold",
                     "SnellRoundhand",
                     "SnellRoundhand-Bold",
                     "TamilSangamMN",
                     "TamilSangamMN-Bold",
                     "TeluguSangamMN",
                     "TeluguSangamMN-Bold",
                     "Thonburi",
                     "Thonburi-Bold",
                     "TimesNewRomanPS-BoldItalicMT",
                     "TimesNewRomanPS-BoldMT",
                     "TimesNewRomanPS-ItalicMT",
                     "TimesNewRomanPSMT",
                     "Trebuchet-BoldItalic",
                     "TrebuchetMS",
                     "TrebuchetMS-Bold",
                     "TrebuchetMS-Italic",
                     "Verdana",
                     "Verdana-Bold",
                     "Verdana-BoldItalic",
                     "Verdana-Italic",
                     "Zapfino"}))
        .reuseIdentifier = "FontIdentifier";

    // The subtitle colour: the name, its 0xRRGGBB value in decimal and the row number.
    auto& color = add("SubtitleColorListController", kSubtitleColor, {});
    for (auto [name, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"Default", "16777215"}, {"Black", "0"},        {"Gray", "8421504"},    {"Silver", "12632256"},
             {"White", "16777215"},   {"Maroon", "8388608"}, {"Red", "16711680"},    {"Fuchsia", "16711935"},
             {"Yellow", "16776960"},  {"Olive", "8421376"},  {"Green", "32768"},     {"Teal Blue", "32896"},
             {"Lime", "65280"},       {"Purple", "8388736"}, {"Navy", "128"},        {"Blue", "255"},
             {"Aqua", "65535"}})
        color.choices.push_back({std::string(name), std::string(name), std::string(value)});
    color.reuseIdentifier = "ColorIdentifier";
    color.valueKey = kSubtitleColorValue;
    color.indexKey = kSubtitleColorIndex;
    auto& outline = add("OutlineColorListViewController", kOutlineColor,
                        choices({"Turn off", "Black", "White", "Red", "Yellow", "Green", "Purple", "Cyan", "Blue"}));
    outline.reuseIdentifier = "ColorIdentifier";
    outline.indexKey = kOutlineColorIndex;

    add("LoopListController", kLoopIndex, choices({"None", "All", "One", "Once"}));
    add("FastForwardController", kFastForward, choices(kSeconds));
    add("FastRewindController", kFastRewind, choices(kSeconds));
    add("StartPlayingController", kStartPlaying, choices({"From Beginning", "Where Left Off"}));
    add("HUDDisappearTimeController", kHUDDisappearTime, withDefault({"15", "30", "60", "300", "600", "Never"}));
    add("MainViewSetting", kMainWindowSorting,
        withDefault({"Local Files On Top", "Local Files Only", "Shared Servers Only"}));
    // One picker serves the twelve gesture keys.
    std::vector<CheckMarkChoice> actions;
    for (auto& a : gestureActions()) actions.push_back({a, a, {}});
    add("GesturesSettingController", "", std::move(actions));
    return l;
}

}  // namespace

const std::vector<std::string>& gestureActions() {
    static const std::vector<std::string> actions = {
        "None",
        "Show/Hide Menu",
        "Change Display Size",
        "Pause/Play",
        "Play Next",
        "Play Previous",
        "Switch Audio Track Rewind",
        "Switch Audio Track Forward",
        "Switch Subtitle Rewind",
        "Switch Subtitle Forward",
        "Fast Rewind",
        "Fast Forward",
        "Enable/Disable Gestures",
        "Switch Audio Channels Rewind",
        "Switch Audio Channels Forward",
        "Increase Playback Speed",
        "Decrease Playback Speed",
    };
    return actions;
}

const std::vector<CheckMarkList>& lists() {
    static const auto* all = new std::vector<CheckMarkList>(makeLists());
    return *all;
}

const CheckMarkList& list(std::string_view className) {
    for (auto& l : lists())
        if (l.className == className) return l;
    throw std::invalid_argument("no check-mark list " + std::string(className));
}

}  // namespace checkmark
