#include "app/smb/ShareListing.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/StringTable.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"

namespace share {

namespace {

std::string extensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return kit::text::lowercaseASCII(name.substr(dot + 1));
}

bool hasExtension(std::string_view name, const std::vector<std::string_view>& list) {
    auto ext = extensionOf(name);
    return !ext.empty() && std::find(list.begin(), list.end(), ext) != list.end();
}

const std::vector<std::string_view>& playAllExtensions() {
    static const std::vector<std::string_view> list = {
        "3ga", "3gp",  "aac",  "ac3",  "amr",  "ape",    "asf",    "avi",    "flac", "flv", "m4v", "m4r", "m4a", "mka",
        "mkv", "mod",  "moov", "mov",  "mp1",  "mp2",    "mp3",    "mp4",    "mpa",  "mpe", "mpeg", "mpeg1", "mpeg2",
        "mpeg4", "mpg", "ogg",  "rm",   "rmvb", "rvm",    "ts",     "vob",    "wm",   "wma", "wav", "wmv", "wtv"};
    return list;
}

}  // namespace

std::string formattedFileSize(std::uint64_t n) {
    if (n == 0) return kit::localized("Empty");
    if (n < 1024) return kit::text::format("%qu bytes", static_cast<unsigned long long>(n));
    if (n < 1048576) return kit::text::format("%.1f KB", static_cast<double>(n) / 1024.0);
    if (n < 1073741824) return kit::text::format("%.2f MB", static_cast<double>(n) / 1048576.0);
    return kit::text::format("%.3f GB", static_cast<double>(n) / 1073741824.0);
}

bool isFileToHide(std::string_view name) {
    if (name.empty() || name.front() == '.') return true;
    if (name.front() == '$' || name.back() == '$') return true;
    return kit::text::hasPrefix(name, "System Volume Information");
}

bool isPlayAllMedia(std::string_view name) { return hasExtension(name, playAllExtensions()); }

bool isPowerPlayerSupport(std::string_view name) {
    auto ext = extensionOf(name);
    return isPlayAllMedia(name) || ext == "m3u8" || ext == "m3u";
}

bool isQuickTimeSupport(std::string_view name) {
    return hasExtension(name, {"mp4", "mov", "m4v", "m4r", "m4a", "mp3", "aac"});
}

kit::Value fileRecord(const kit::net::RemoteEntry& entry, const std::string& levelURL, bool browsing) {
    auto record = kit::Value::dictionary();
    record["fileNameString"] = kit::Value(entry.name);
    record["filePathString"] = kit::Value(levelURL + "/" + kit::url::escapeURLComponent(entry.rawName));
    bool file = entry.type == kit::net::RemoteEntry::Type::File;
    record["showIndicator"] = kit::Value(file ? "NO" : "YES");
    if (!file) return record;
    auto size = entry.size.value_or(0);
    record["fileSizeNumber"] = kit::Value(static_cast<std::int64_t>(size));
    kit::Value::Date date;
    if (entry.date)
        date.secondsSince1970 = static_cast<double>(
            std::chrono::duration_cast<std::chrono::seconds>(entry.date->time_since_epoch()).count());
    record["modifyDate"] = kit::Value(date);
    if (browsing) {
        record["fileSizeString"] = kit::Value(formattedFileSize(size));
        record["modifyTime"] = kit::Value(
            entry.date ? kit::DateFormatter::localizedString(date, kit::DateFormatter::Style::Medium,
                                                              kit::DateFormatter::Style::Medium)
                       : std::string());
    }
    return record;
}

bool isFolderRecord(const kit::Value& record) { return record["showIndicator"].str() != "NO"; }

void sortRecords(std::vector<kit::Value>& records, long long sortType) {
    auto name = [](const kit::Value& v) { return v["fileNameString"].toText().value_or(""); };
    auto date = [](const kit::Value& v) { return v["modifyDate"].isNull() ? 0.0 : v["modifyDate"].date().secondsSince1970; };
    auto size = [](const kit::Value& v) { return v["fileSizeNumber"].toInteger(); };
    auto byName = [&](const kit::Value& a, const kit::Value& b) {
        return kit::text::compareLocalizedCaseInsensitive(name(a), name(b)) < 0;
    };
    switch (sortType) {
        case 0: std::stable_sort(records.begin(), records.end(), byName); break;
        case 1: std::stable_sort(records.begin(), records.end(), [&](auto& a, auto& b) { return byName(b, a); }); break;
        case 2: std::stable_sort(records.begin(), records.end(), [&](auto& a, auto& b) { return date(a) < date(b); }); break;
        case 3: std::stable_sort(records.begin(), records.end(), [&](auto& a, auto& b) { return date(a) > date(b); }); break;
        case 4: std::stable_sort(records.begin(), records.end(), [&](auto& a, auto& b) { return size(a) < size(b); }); break;
        case 5: std::stable_sort(records.begin(), records.end(), [&](auto& a, auto& b) { return size(a) > size(b); }); break;
        default: break;
    }
}

bool entryLess(const kit::net::RemoteEntry& a, const kit::net::RemoteEntry& b, long long sortType) {
    auto date = [](const kit::net::RemoteEntry& e) {
        return e.type == kit::net::RemoteEntry::Type::File && e.date ? e.date->time_since_epoch().count() : 0;
    };
    auto size = [](const kit::net::RemoteEntry& e) {
        return e.type == kit::net::RemoteEntry::Type::File ? e.size.value_or(0) : 0;
    };
    switch (sortType) {
        case 1: return kit::text::compareLocalizedCaseInsensitive(b.name, a.name) < 0;
        case 2: return date(a) < date(b);
        case 3: return date(a) > date(b);
        case 4: return size(a) < size(b);
        case 5: return size(a) > size(b);
        default: return kit::text::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    }
}

std::string imageNameFor(std::string_view name) {
    static const std::array<std::pair<std::string_view, std::string_view>, 8> images = {{
        {"avi", "avi.png"}, {"mkv", "mkv.png"}, {"rm", "rm.png"}, {"rmvb", "rmvb.png"},
        {"mov", "mov.png"}, {"mp4", "mp4.png"}, {"mp3", "mp3.png"}, {"wma", "wma.png"},
    }};
    auto ext = extensionOf(name);
    for (auto [e, image] : images)
        if (ext == e) return std::string(image);
    return "file.png";
}

std::string withoutLogin(std::string_view url) {
    if (url.size() < 6 || kit::text::lowercaseASCII(url.substr(0, 6)) != "smb://") return std::string(url);
    auto rest = url.substr(6);
    auto slash = rest.find('/');
    auto at = rest.substr(0, slash).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return "smb://" + std::string(rest.substr(at + 1));
}

std::string withWorkgroup(std::string_view url, std::string_view workgroup) {
    return "smb://" + std::string(workgroup) + ";" + std::string(url.substr(std::min<std::size_t>(6, url.size())));
}

}  // namespace share
