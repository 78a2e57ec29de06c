#include "kit/foundation/XMLParser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>

namespace kit {

namespace {
std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }
std::string str(const xmlChar* begin, const xmlChar* end) {
    return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
}
// Without entity substitution libxml2 hands every "&" of an attribute value over as "&#38;"
// (references to entities stay "&name;"); this gives the value as written.
std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
    std::string v = str(begin, end);
    for (std::size_t at = v.find("&#38;"); at != std::string::npos; at = v.find("&#38;", at + 1))
        v.replace(at, 5, "&");
    return v;
}
std::string writtenName(const xmlChar* prefix, const xmlChar* localname) {
    return prefix ? str(prefix) + ":" + str(localname) : str(localname);
}
}  // namespace

// The libxml2 callbacks. Each gets the parser context (its user data is the context itself, so
// that libxml2's own handlers for DTDs and entity declarations keep working); the XMLParser is
// the context's private pointer.
struct XMLParser::Callbacks {
    static XMLParser& self(void* ctx) { return *static_cast<XMLParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
    static XMLParserDelegate* delegate(void* ctx) {
        XMLParser& p = self(ctx);
        return p.aborted ? nullptr : p.delegateObject;
    }

    static void startDocument(void* ctx) {
        // Keeps a document object for the internal subset's entity declarations only.
        xmlSAX2StartDocument(ctx);
        if (auto* d = delegate(ctx)) d->parserDidStartDocument(self(ctx));
    }
    static void endDocument(void* ctx) {
        // A document that broke off does not end: the error is its last event.
        if (!static_cast<xmlParserCtxtPtr>(ctx)->wellFormed) return;
        if (auto* d = delegate(ctx)) d->parserDidEndDocument(self(ctx));
    }
    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* /*uri*/,
                             int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int /*nbDefaulted*/,
                             const xmlChar** attributes) {
        auto* d = delegate(ctx);
        if (!d) return;
        std::map<std::string, std::string> attrs;
        for (int i = 0; i < nbNamespaces; ++i) {
            const xmlChar* nsPrefix = namespaces[2 * i];
            attrs[nsPrefix ? "xmlns:" + str(nsPrefix) : std::string("xmlns")] = str(namespaces[2 * i + 1]);
        }
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i;  // local name, prefix, URI, value begin, value end
            attrs[writtenName(a[1], a[0])] = attributeValue(a[3], a[4]);
        }
        d->parserDidStartElementNamespaceURIQualifiedNameAttributes(self(ctx), writtenName(prefix, localname), {},
                                                                    {}, attrs);
    }
    static void endElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* /*uri*/) {
        if (auto* d = delegate(ctx))
            d->parserDidEndElementNamespaceURIQualifiedName(self(ctx), writtenName(prefix, localname), {}, {});
    }
    static void characters(void* ctx, const xmlChar* ch, int len) {
        if (auto* d = delegate(ctx)) d->parserFoundCharacters(self(ctx), str(ch, ch + len));
    }
    // Nothing outside the text is ever read.
    static xmlParserInputPtr resolveEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
    static void externalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
    static void quiet(void*, xmlErrorPtr) {}
};

XMLParser::XMLParser(std::string data) : text(std::move(data)) {}

void XMLParser::abortParsing() {
    aborted = true;
    if (context) xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

bool XMLParser::parse() {
    aborted = false;
    errorMessage.clear();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        errorMessage = "document too large";
        if (delegateObject) delegateObject->parserParseErrorOccurred(*this, errorMessage);
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
    if (!ctxt) {
        errorMessage = "out of memory";
        if (delegateObject) delegateObject->parserParseErrorOccurred(*this, errorMessage);
        return false;
    }
    xmlSAXHandler* sax = ctxt->sax;
    xmlSAXVersion(sax, 2);
    sax->startDocument = Callbacks::startDocument;
    sax->endDocument = Callbacks::endDocument;
    sax->startElementNs = Callbacks::startElement;
    sax->endElementNs = Callbacks::endElement;
    sax->characters = Callbacks::characters;
    sax->ignorableWhitespace = Callbacks::characters;
    sax->cdataBlock = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
    sax->resolveEntity = Callbacks::resolveEntity;
    sax->externalSubset = Callbacks::externalSubset;
    sax->serror = Callbacks::quiet;
    sax->warning = nullptr;
    sax->error = nullptr;
    sax->fatalError = nullptr;
    ctxt->_private = this;
    ctxt->userData = ctxt;
    // No entity substitution (XML_PARSE_NOENT) and no DTD loading (XML_PARSE_DTDLOAD): external
    // entities stay unread; no network in any case.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    context = ctxt;

    xmlParseDocument(ctxt);

    bool wellFormed = ctxt->wellFormed != 0 && !aborted;
    if (!ctxt->wellFormed && !aborted) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        errorMessage = e && e->message ? e->message : "malformed document";
        while (!errorMessage.empty() && errorMessage.back() == '\n') errorMessage.pop_back();
    }
    context = nullptr;
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (!errorMessage.empty() && delegateObject) delegateObject->parserParseErrorOccurred(*this, errorMessage);
    return wellFormed;
}

}  // namespace kit
