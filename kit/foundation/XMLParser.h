#pragma once
#include <map>
#include <string>
#include <string_view>

namespace kit {

class XMLParser;

// What an event-driven XML parse reports, in document order, on the thread that called parse().
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;
    virtual void parserDidStartDocument(XMLParser&) {}
    virtual void parserDidEndDocument(XMLParser&) {}
    // Without namespace processing (the only mode): elementName is the name as written, with its
    // prefix; namespaceURI and qualifiedName are empty; attributes are keyed by their written names.
    virtual void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        XMLParser&, const std::string& /*elementName*/, const std::string& /*namespaceURI*/,
        const std::string& /*qualifiedName*/, const std::map<std::string, std::string>& /*attributes*/) {}
    virtual void parserDidEndElementNamespaceURIQualifiedName(XMLParser&, const std::string& /*elementName*/,
                                                              const std::string& /*namespaceURI*/,
                                                              const std::string& /*qualifiedName*/) {}
    virtual void parserFoundCharacters(XMLParser&, const std::string& /*string*/) {}
    // Called once when the document turns out not to be well-formed; the parse has stopped there.
    virtual void parserParseErrorOccurred(XMLParser&, const std::string& /*message*/) {}
};

// An event-driven XML parser over text held in memory (the phone's NSXMLParser), on libxml2.
// It never reads anything but the given text: no external entities, no external DTD, no network.
// Character references and the predefined entities are decoded; entities the document declares
// itself are expanded in text (within libxml2's limits) and left as written ("&name;") in
// attribute values.
// The text is taken as UTF-8 whatever its XML declaration says, because callers hand over text
// they have already decoded.
class XMLParser {
public:
    explicit XMLParser(std::string data);
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    void setDelegate(XMLParserDelegate* d) { delegateObject = d; }
    XMLParserDelegate* delegate() const { return delegateObject; }

    // Runs the whole parse; false when the document is not well-formed or the parse was aborted.
    bool parse();
    // From a delegate call: stops the parse after that call.
    void abortParsing();
    const std::string& parserError() const { return errorMessage; }

    struct Callbacks;

private:
    std::string text;
    XMLParserDelegate* delegateObject = nullptr;
    void* context = nullptr;  // the libxml2 parser context while parse() runs
    bool aborted = false;
    std::string errorMessage;
    friend struct Callbacks;
};

}  // namespace kit
