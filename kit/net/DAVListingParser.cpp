#include "kit/net/DAVListingParser.h"

#include <cmath>
#include <limits>

#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/Text.h"
#include "kit/foundation/URL.h"
#include "kit/foundation/XMLParser.h"

namespace kit::net {

namespace {

using Date = DAVResponseItem::Date;

Date fromValueDate(Value::Date d) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(d.secondsSince1970)));
}

std::string localName(const std::string& name) {
    auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string describe(const std::optional<Date>& d) {
    if (!d) return "(null)";
    auto seconds = std::chrono::duration<double>(d->time_since_epoch()).count();
    return DateFormatter::defaultDescription(Value::Date{seconds});
}

class Reader : public XMLParserDelegate {
public:
    std::vector<DAVResponseItem> items;

    void parserDidStartElementNamespaceURIQualifiedNameAttributes(XMLParser&, const std::string& elementName,
                                                                  const std::string&, const std::string&,
                                                                  const std::map<std::string, std::string>&) override {
        current.clear();
        auto name = localName(elementName);
        if (name == "response") {
            item = DAVResponseItem{};
            inResponse = true;
        } else if (name == "resourcetype") {
            inResourceType = true;
        }
    }

    void parserFoundCharacters(XMLParser&, const std::string& s) override {
        // A text node of a listing is a name or a date: anything longer is no listing of ours.
        if (current.size() + s.size() <= kMaxText) current += s;
    }

    void parserDidEndElementNamespaceURIQualifiedName(XMLParser&, const std::string& elementName, const std::string&,
                                                      const std::string&) override {
        auto name = localName(elementName);
        if (name == "href") {
            item.rawHref = text::trim(current);
            item.href = text::utf8OrLatin1(url::percentUnescapeBytes(item.rawHref));
        } else if (name == "getcontentlength") {
            item.contentLength = DAVListingParser::contentLength(current);
        } else if (name == "getcontenttype") {
            item.contentType = current;
        } else if (name == "modificationdate") {
            item.modificationDate = DAVListingParser::iso8601Date(current);
        } else if (name == "getlastmodified") {
            item.modificationDate = DAVListingParser::httpDate(current);
        } else if (name == "creationdate") {
            item.creationDate = DAVListingParser::iso8601Date(current);
        } else if (name == "resourcetype") {
            inResourceType = false;
        } else if (name == "collection" && inResourceType) {
            item.resourceType = 1;
        } else if (name == "response" && inResponse) {
            items.push_back(item);
            inResponse = false;
        }
        current.clear();
    }

private:
    static constexpr std::size_t kMaxText = 64 * 1024;
    DAVResponseItem item;
    std::string current;
    bool inResourceType = false;
    bool inResponse = false;
};

}  // namespace

std::string DAVResponseItem::description() const {
    return text::format("href = %@; modificationDate = %@; contentLength = %lld; contentType = %@; creationDate = %@; "
                        "resourceType = %d;",
                        href, describe(modificationDate), static_cast<long long>(contentLength),
                        contentType.empty() ? std::string("(null)") : contentType, describe(creationDate), resourceType);
}

std::optional<std::vector<DAVResponseItem>> DAVListingParser::parse(std::string* error) const {
    XMLParser parser(body);
    Reader reader;
    parser.setDelegate(&reader);
    if (!parser.parse()) {
        if (error) *error = parser.parserError();
        return std::nullopt;
    }
    return std::move(reader.items);
}

std::optional<Date> DAVListingParser::httpDate(const std::string& text) {
    // RFC 1123, RFC 850 and asctime, in that order.
    static const char* const patterns[] = {"EEE',' dd MMM yyyy HH':'mm':'ss z", "EEEE',' dd'-'MMM'-'yy HH':'mm':'ss z",
                                           "EEE MMM d HH':'mm':'ss yyyy"};
    auto trimmed = text::trim(text);
    for (const char* p : patterns) {
        DateFormatter f(p, "GMT", "en_US");
        if (auto d = f.parse(trimmed)) return fromValueDate(*d);
    }
    return std::nullopt;
}

std::optional<Date> DAVListingParser::iso8601Date(const std::string& text) {
    auto d = DateFormatter::parseISO8601(text::trim(text));
    if (!d) return std::nullopt;
    return fromValueDate(*d);
}

std::int64_t DAVListingParser::contentLength(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::numeric_limits<std::int64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace kit::net
