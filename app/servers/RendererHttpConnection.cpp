#include "app/servers/RendererHttpConnection.h"

#include <utility>

#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/Text.h"
#include "kit/net/HTTPMessage.h"

std::string RendererHttpConnection::contentTypeForPath(const std::string& path) {
    static const std::pair<const char*, const char*> table[] = {
        {"mp3", "audio/mpeg"},
        {"aac", "audio/aac"},
        {"ac3", "audio/ac3"},
        {"asf", "video/x-ms-asf"},
        {"asx", "video/x-ms-asf"},
        {"ape", "audio/x-ape"},
        {"avi", "video/avi"},
        {"dts", "audio/dts"},
        {"eac3", "audio/eac3"},
        {"flac", "audio/flac"},
        {"iso", "application/iso-image"},
        {"m3u", "audio/x-mpegurl"},
        {"mkv", "video/x-matroska"},
        {"mka", "audio/x-matroska"},
        {"m4a", "audio/m4a"},
        {"m4v", "video/mp4"},
        {"mov", "video/mp4"},
        {"mpg", "video/mpeg"},
        {"mpeg", "video/mpeg"},
        {"mpe", "video/mpeg"},
        {"mts", "video/mp4"},
        {"m2ts", "video/mp4"},
        {"oga", "audio/ogg"},
        {"ogg", "audio/ogg"},
        {"ogv", "video/ogg"},
        {"opus", "audio/ogg"},
        {"rm", "application/vnd.rn-realmedia-vbr"},
        {"rmvb", "application/vnd.rn-realmedia-vbr"},
        {"rv", "video/vnd.rn-realvideo"},
        {"ts", "video/mp4"},
        {"vob", "video/mp4"},
        {"wav", "audio/wav"},
        {"webm", "video/webm"},
        {"wma", "audio/x-ms-wma"},
        {"wmv", "video/x-ms-wmv"},
    };
    for (const auto& [extension, type] : table)
        if (kit::text::hasSuffixCaseInsensitive(path, std::string(".") + extension)) return type;
    return "video/mp4";
}

std::string RendererHttpConnection::dateAsString(kit::Value::Date date) {
    return kit::net::httpDate(static_cast<std::int64_t>(date.secondsSince1970));
}

void RendererHttpConnection::preprocessResponse(kit::net::HTTPHeaderFields& fields, kit::net::HTTPResponse& response) {
    fields.set("Accept-Ranges", "bytes");
    auto extra = response.httpHeaders();
    for (const auto& [name, value] : extra.all()) fields.set(name, value);
    fields.set("Date", dateAsString(kit::Value::Date::now()));
    if (auto path = response.filePath()) fields.set("Content-type", contentTypeForPath(*path));
}
